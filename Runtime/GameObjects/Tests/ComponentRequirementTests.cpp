// Component requirements: the tables built from the class registry, checked adds (conflicts, duplicates, abstract
// and required classes, scripts and the types they require), adds by name, game objects created with components,
// and the removal check.
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Tests/ComponentStandIns.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Testing/FakeScriptingHost.h"

using namespace componentstandin;

namespace
{
// Tests that component requirement tables are built from the class registry, and that checked
// component adds and removals follow them. The tests cover conflicts, duplicates, abstract and
// required classes, adds by name, game objects created from name lists, and removal checks. A
// SceneTest subclass supplies the scene and registers the extra component classes, and ClassNames
// turns a game object's component list into names so one comparison checks both which components
// exist and their order. The script fixture adds a scripting host whose classes, scripts and hooks
// each test builds for itself. Logged errors are read back through ConsoleCapture.
class ComponentRequirementTest : public SceneTest
{
  protected:
    // Overrides the SceneTest registration hook so the extra component classes, such as
    // RecordingComponent, exist before any test adds them.
    void RegisterMoreClasses() override { RegisterComponentStandIns(); }

    // The class names of the game object's components, in list order.
    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        // Index order is list order, so requirements inserted ahead of the requested component
        // show up before it.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }
    // Used inside EXPECT_EQ wrapped in extra parentheses, because the commas in a brace list would
    // otherwise split the macro's arguments.
    typedef std::vector<std::string> Names;
};

class ScriptRequirementTest : public ComponentRequirementTest
{
  protected:
    // Makes a class derived from the host's behaviour class, sets its required classes, then a
    // script of the same name bound to it. Tests may reassign klass->required afterwards, which is
    // how cycles are built.
    FakeScriptingHost::Script* Script(const char* name, std::vector<FakeScriptingHost::Class*> required = {})
    {
        FakeScriptingHost::Class* klass = host->AddClass(name, host->behaviourClass);
        klass->required = std::move(required);
        return host->AddScript(name, klass);
    }
    // The host's class for an engine class ID, so a script can name an engine component type among
    // its requirements.
    FakeScriptingHost::Class* Engine(int classID) { return host->CommonClass(classID); }
    Component* AddScript(GameObject& gameObject, FakeScriptingHost::Script* script, std::string* error = nullptr)
    {
        // A script is added as a MonoBehaviour with the script passed as the add's extra argument.
        // When error is null the add has no text to fill.
        return gameObject.AddComponent(ClassID(MonoBehaviour), FakeScriptingHost::Ptr(script), error);
    }
    // Every script shows up as "MonoBehaviour" in ClassNames, so tests use the script name to tell
    // these components apart.
    std::string ScriptNameOf(Component& component) { return host->GetScriptName(host->GetBehaviourScript(component)); }

    // Lives as long as the fixture. Tests reach the host's classes, scripts and hooks through it.
    ScopedFakeScriptingHost host;
};
} // namespace

TEST_F(ComponentRequirementTest, TablesExpandRowsToDerivedClassesAndSkipUnknownNames)
{
    const std::vector<int> transformOnly = {ClassID(Transform)};
    // Camera's row holds only Transform.
    EXPECT_EQ(transformOnly, GetRequiredComponents(ClassID(Camera)));
    // Rows reach classes without code in this program through the registry: Renderer's row covers every renderer.
    EXPECT_EQ(transformOnly, GetRequiredComponents(ClassID(SkinnedMeshRenderer)));
    const std::vector<int> joint2D = {ClassID(Transform), ClassID(Rigidbody2D)};
    // Rows keep their order: Transform comes before Rigidbody2D for a 2D joint, so an add inserts
    // them in that order.
    EXPECT_EQ(joint2D, GetRequiredComponents(ClassID(HingeJoint2D)));
    const std::vector<int> textMesh = {ClassID(Transform), ClassID(MeshRenderer)};
    EXPECT_EQ(textMesh, GetRequiredComponents(ClassID(TextMesh)));
    const std::vector<int> audioFilter = {ClassID(AudioBehaviour)};
    // The only requirement is the abstract AudioBehaviour. The abstract-requirement test relies on
    // this row.
    EXPECT_EQ(audioFilter, GetRequiredComponents(ClassID(AudioEchoFilter)));
    const std::vector<int> hinge = {ClassID(Rigidbody)};
    // HingeJoint's row names Rigidbody alone, with no Transform.
    EXPECT_EQ(hinge, GetRequiredComponents(ClassID(HingeJoint)));
    EXPECT_TRUE(GetRequiredComponents(ClassID(Transform)).empty());
    // Out-of-range class IDs, negative or past the registry, give an empty row rather than an
    // error.
    EXPECT_TRUE(GetRequiredComponents(-1).empty());
    EXPECT_TRUE(GetRequiredComponents(100000).empty());

    // Conflict rows list base classes, so any collider or joint derived from them matches. The
    // order here is the order of the row.
    const std::vector<int> physics3D = {ClassID(Rigidbody), ClassID(Collider), ClassID(Joint), ClassID(ConstantForce)};
    EXPECT_EQ(physics3D, GetConflictingComponents(ClassID(Rigidbody2D)));
    // A 2D collider gets the same 3D conflict row as the 2D body.
    EXPECT_EQ(physics3D, GetConflictingComponents(ClassID(BoxCollider2D)));
    const std::vector<int> physics2D = {ClassID(Rigidbody2D), ClassID(Collider2D), ClassID(Joint2D)};
    EXPECT_EQ(physics2D, GetConflictingComponents(ClassID(BoxCollider)));
    // SpriteRenderer is not a class of this program: its rows do nothing.
    EXPECT_TRUE(GetConflictingComponents(ClassID(MeshFilter)).empty());
    EXPECT_TRUE(GetConflictingComponents(ClassID(MeshRenderer)).empty());

    // The set names exact classes.
    EXPECT_TRUE(AllowsMultipleComponents(ClassID(HingeJoint)));
    EXPECT_TRUE(AllowsMultipleComponents(ClassID(MonoBehaviour)));
    EXPECT_TRUE(AllowsMultipleComponents(ClassID(AudioSource)));
    // Only the exact class in the set may repeat: HingeJoint may, its base Joint may not, and
    // neither may Rigidbody or Collider.
    EXPECT_FALSE(AllowsMultipleComponents(ClassID(Joint)));
    EXPECT_FALSE(AllowsMultipleComponents(ClassID(Collider)));
    EXPECT_FALSE(AllowsMultipleComponents(ClassID(Rigidbody)));
    EXPECT_FALSE(AllowsMultipleComponents(-5));

    // Building again starts from empty tables.
    RebuildComponentRequirementTables();
    RebuildComponentRequirementTables();
    EXPECT_EQ(textMesh, GetRequiredComponents(ClassID(TextMesh)));
    EXPECT_EQ(physics3D, GetConflictingComponents(ClassID(Rigidbody2D)));
}

TEST_F(ComponentRequirementTest, ConflictSearchOfTheGameObjectSeesTheTableWithoutBeingInstalled)
{
    GameObject* go = MakeGameObject("Crate");
    Component* box = go->AddComponent(ClassID(BoxCollider));
    ASSERT_NE(nullptr, box);
    // The game object's own conflict search returns the BoxCollider for a 2D body. A 3D Rigidbody
    // is not in the box's conflict row, so that search finds nothing.
    EXPECT_EQ(box, go->FindConflictingComponent(ClassID(Rigidbody2D)));
    EXPECT_EQ(nullptr, go->FindConflictingComponent(ClassID(Rigidbody)));
}

TEST_F(ComponentRequirementTest, JointBringsItsRigidbodyAndOnlyJointsMayRepeat)
{
    GameObject* go = MakeGameObject("Door");
    std::string error;
    Component* hinge = go->AddComponent(ClassID(HingeJoint), nullptr, &error);
    ASSERT_NE(nullptr, hinge);
    // The add inserts the missing Rigidbody ahead of the joint that required it.
    EXPECT_EQ((Names{"Transform", "Rigidbody", "HingeJoint"}), ClassNames(*go));
    EXPECT_EQ(go, hinge->GetGameObjectPtr());

    // A second hinge is allowed because HingeJoint is in the may-repeat set, and its Rigidbody
    // requirement is already met, so only one component is added.
    EXPECT_NE(nullptr, go->AddComponent(ClassID(HingeJoint), nullptr, &error));
    EXPECT_EQ((Names{"Transform", "Rigidbody", "HingeJoint", "HingeJoint"}), ClassNames(*go));

    // Rigidbody is not in the set, so a second one is refused as a duplicate and the count stays
    // at 4.
    EXPECT_EQ(nullptr, go->AddComponent(ClassID(Rigidbody), nullptr, &error));
    EXPECT_EQ("Can't add component 'Rigidbody' to Door because such a component is already added to the game object!",
              error);
    EXPECT_EQ(4, go->GetComponentCount());
    // Without an error text a failing add is silent.
    ConsoleCapture::Clear();
    // Same refusal with no error string: the test expects nothing in the console.
    EXPECT_EQ(nullptr, go->AddComponent(ClassID(Rigidbody)));
    EXPECT_EQ(0u, ConsoleCapture::Size());
}

TEST_F(ComponentRequirementTest, RefusedAddsNameTheirReasonAndChangeNothing)
{
    GameObject* crate = MakeGameObject("Crate");
    ASSERT_NE(nullptr, crate->AddComponent(ClassID(BoxCollider)));
    GameObject* body2D = MakeGameObject("Body");
    ASSERT_NE(nullptr, body2D->AddComponent(ClassID(Rigidbody2D)));
    GameObject* prefab = MakeGameObject("Generated", false);
    // Made persistent and given these hide flags, the game object is refused as a generated
    // prefab, as the expected text below says.
    prefab->SetIsPersistent(true);
    prefab->SetHideFlags(8 | 1);
    GameObject* plain = MakeGameObject("Plain");

    struct Case
    {
        GameObject* gameObject;
        int classID;
        const char* text;
    };
    // Each case expects its exact refusal text. They cover conflicts in both directions, a
    // duplicate Transform, the generated prefab, an abstract class, non-component classes and a
    // class that can't be produced.
    const Case cases[] = {
        {crate, ClassID(Rigidbody2D),
         "Can't add component 'Rigidbody2D' to Crate because it conflicts with the existing 'BoxCollider' derived "
         "component!"},
        {body2D, ClassID(SphereCollider),
         "Can't add component 'SphereCollider' to Body because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {crate, ClassID(Transform),
         "Can't add component 'Transform' to Crate because such a component is already added to the game object!"},
        {prefab, ClassID(Rigidbody),
         "Can't add component 'Rigidbody' to Generated because the game object is a generated prefab and can only be "
         "modified through an AssetPostprocessor."},
        {plain, ClassID(Collider),
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {plain, ClassID(Material), "Can't add component because 'Material' is not derived from Component."},
        {plain, ClassID(GameObject), "Can't add component because 'GameObject' is not derived from Component."},
        // Registered without code in this program.
        {plain, ClassID(Light), "Can't add component because the component 'Light' can't be produced."},
    };
    for (const Case& c : cases)
    {
        const int before = c.gameObject->GetComponentCount();
        std::string error;
        ConsoleCapture::Clear();
        // Given an error string, a refused add returns null, fills the string, leaves the
        // component count as it was and logs nothing.
        EXPECT_EQ(nullptr, c.gameObject->AddComponent(c.classID, nullptr, &error)) << c.text;
        EXPECT_EQ(c.text, error);
        EXPECT_EQ(before, c.gameObject->GetComponentCount()) << c.text;
        EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
    }
    // Clears the persistent mark set above before the fixture tears down.
    prefab->SetIsPersistent(false);
}

TEST_F(ComponentRequirementTest, AbstractRequirementNamesTheConcreteClassesThatWouldDo)
{
    GameObject* go = MakeGameObject("Speaker");
    // Preset so the test can see whether the add writes to the caller's string.
    std::string error = "untouched";
    // AudioEchoFilter requires the abstract AudioBehaviour and no concrete audio behaviour is
    // present, so the add fails.
    EXPECT_EQ(nullptr, go->AddComponent(ClassID(AudioEchoFilter), nullptr, &error));
    const char* expected = "Adding component failed. Add required component of type 'AudioListener' or "
                           "'AudioSource' to the game object 'Speaker' first.";
    // The requirement's failure goes to the log; the caller's text is left alone.
    EXPECT_EQ(1, ConsoleCapture::Count(expected)) << ConsoleCapture::Joined();
    EXPECT_EQ("untouched", error);
    // Only the Transform remains, so the failed requirement added nothing.
    EXPECT_EQ(1, go->GetComponentCount());

    std::string direct;
    // Called directly, the check writes the same text into the given string and names the concrete
    // classes derived from the abstract requirement.
    EXPECT_FALSE(CheckRequiredComponentIsConcrete(*go, ClassID(AudioBehaviour), &direct));
    EXPECT_EQ(expected, direct);
    // For a concrete class the check passes.
    EXPECT_TRUE(CheckRequiredComponentIsConcrete(*go, ClassID(AudioSource), &direct));

    ASSERT_NE(nullptr, go->AddComponent(ClassID(AudioSource)));
    ConsoleCapture::Clear();
    // With an AudioSource present the abstract requirement is met, so the filter is added with no
    // log.
    EXPECT_NE(nullptr, go->AddComponent(ClassID(AudioEchoFilter), nullptr, &error));
    EXPECT_EQ((Names{"Transform", "AudioSource", "AudioEchoFilter"}), ClassNames(*go));
    EXPECT_EQ(0u, ConsoleCapture::Size());
}

TEST_F(ComponentRequirementTest, RequirementsAreAddedInOrderEvenWithoutATransform)
{
    // A bare game object: TextMesh needs a Transform, then a MeshRenderer (which needs the Transform just added).
    GameObject* go = NewObjectFromCode<GameObject>();
    go->SetName("Label");
    ASSERT_NE(nullptr, go->AddComponent(ClassID(TextMesh)));
    // Requirements are added one by one in row order. Transform comes first, so by the time
    // MeshRenderer is added its own Transform requirement is already met and nothing is added
    // twice.
    EXPECT_EQ((Names{"Transform", "MeshRenderer", "TextMesh"}), ClassNames(*go));
}

TEST_F(ComponentRequirementTest, AddByNameTakesEngineClassesWithOrWithoutTheirNamespace)
{
    GameObject* go = MakeGameObject("Named");
    std::string error;
    // The engine namespace prefix with its dot is stripped before the class lookup.
    EXPECT_NE(nullptr, go->AddComponentByName("CorvaneEngine.Rigidbody", &error));
    EXPECT_NE(nullptr, go->AddComponentByName("BoxCollider", &error));
    EXPECT_EQ((Names{"Transform", "Rigidbody", "BoxCollider"}), ClassNames(*go));

    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"CorvaneEngine.Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"CorvaneEngineRigidbody", "Can't add component because class 'CorvaneEngineRigidbody' doesn't exist!"},
        {"", "Can't add component because class '' doesn't exist!"},
        {"Material", "Can't add component because 'Material' is not derived from Component."},
        {"Rigidbody", "Can't add component 'Rigidbody' to Named because such a component is already added to the game "
                      "object!"},
    };
    for (const Case& c : cases)
    {
        error.clear();
        EXPECT_EQ(nullptr, go->AddComponentByName(c.name, &error)) << c.name;
        EXPECT_EQ(c.text, error);
    }
    // A null name fails. The test does not check the error text here.
    EXPECT_EQ(nullptr, go->AddComponentByName(nullptr, &error));
    // None of the failed adds by name changed the game object.
    EXPECT_EQ(3, go->GetComponentCount());
}

TEST_F(ComponentRequirementTest, CreatedCubeHoldsItsComponentsInOrder)
{
    // No name asks for a Transform, so it comes from a requirement. Compare the script-only game
    // object later, which has none.
    GameObject* cube = CreateGameObject("Cube", {"MeshFilter", "BoxCollider", "MeshRenderer"});
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    EXPECT_TRUE(cube->IsActive());
    // A created game object is active and linked into the active list.
    EXPECT_TRUE(cube->GetActiveListNode().IsLinked());
    EXPECT_NE(0, cube->GetInstanceID());
    // Its instance ID is nonzero and resolves back to the same object.
    EXPECT_EQ(cube, Object::LookupObjectByInstanceID(cube->GetInstanceID()));
    EXPECT_EQ((Names{"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"}), ClassNames(*cube));
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ComponentRequirementTest, CreatingReportsEachFailedNameAndGoesOn)
{
    // Creation goes on past each failed name. Rigidbody2D conflicts with the Rigidbody already
    // added, and the second Rigidbody is a duplicate.
    GameObject* go = CreateGameObject("Mixed", {"Nope", "Rigidbody", "Rigidbody2D", "Rigidbody", "Collider"});
    EXPECT_EQ((Names{"Transform", "Rigidbody"}), ClassNames(*go));
    const std::vector<std::string> expected = {
        "Can't add component because class 'Nope' doesn't exist!",
        "Can't add component 'Rigidbody2D' to Mixed because it conflicts with the existing 'Rigidbody' derived "
        "component!",
        "Can't add component 'Rigidbody' to Mixed because such a component is already added to the game object!",
        "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
        "'Collider' instead.",
    };
    std::vector<CapturedMessage> messages = ConsoleCapture::Messages();
    // One console message per failed name, in the order of the names.
    ASSERT_EQ(expected.size(), messages.size()) << ConsoleCapture::Joined();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(kConsoleError, messages[i].consoleType);
        // Each message is logged as an error. find is used, so a message may carry more text
        // around the expected one.
        EXPECT_NE(std::string::npos, messages[i].text.find(expected[i])) << messages[i].text;
    }

    ConsoleCapture::Clear();
    // Arguments are name, active state and hide flags, then the component names.
    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, {"Rigidbody"});
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(1, hidden->GetHideFlags());
    ASSERT_EQ(2, hidden->GetComponentCount());
    // The game object's hide flags are copied to each component, including the Transform.
    EXPECT_EQ(1, hidden->GetComponentAtIndex(0).GetHideFlags());
    EXPECT_EQ(1, hidden->GetComponentAtIndex(1).GetHideFlags());
    EXPECT_EQ(0u, ConsoleCapture::Size());
}

TEST_F(ComponentRequirementTest, TextMeshKeepsItsMeshRenderer)
{
    GameObject* go = MakeGameObject("Sign");
    Component* text = go->AddComponent(ClassID(TextMesh));
    ASSERT_NE(nullptr, text);
    Component* renderer = go->QueryComponentExactClass(ClassID(MeshRenderer));
    ASSERT_NE(nullptr, renderer);

    std::string error;
    // The MeshRenderer is still required by TextMesh, so the check fails and names the dependent.
    EXPECT_FALSE(CanRemoveComponent(*renderer, &error));
    EXPECT_EQ("Can't remove MeshRenderer because TextMesh depends on it", error);
    // An unforced destroy runs the same check: it logs the refusal text once and the renderer
    // stays.
    DestroyObjectImmediate(renderer);
    EXPECT_EQ(1, ConsoleCapture::Count("Can't remove MeshRenderer because TextMesh depends on it"));
    EXPECT_EQ(renderer, go->QueryComponentExactClass(ClassID(MeshRenderer)));

    // Preset so the test can see that a passing check clears the text.
    error = "stale";
    EXPECT_TRUE(CanRemoveComponent(*text, &error));
    EXPECT_EQ("", error);

    // The Transform can never be removed through this check, whatever depends on it.
    EXPECT_FALSE(CanRemoveComponent(*go->QueryTransform(), &error));
    EXPECT_EQ("Can't destroy Transform component of 'Sign'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
              error);

    // Forced, the renderer goes regardless.
    DestroyObjectImmediate(renderer, true);
    EXPECT_EQ(nullptr, go->QueryComponentExactClass(ClassID(MeshRenderer)));
}

TEST_F(ComponentRequirementTest, RemovalCheckCountsDependentsAndComponentsOfTheSameClass)
{
    GameObject* go = MakeGameObject("Door");
    go->AddComponent(ClassID(HingeJoint));
    go->AddComponent(ClassID(HingeJoint));
    Component* body = go->QueryComponentExactClass(ClassID(Rigidbody));
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    // Every dependent is listed in component-list order, joined by ", ", even when two are the
    // same class.
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint, HingeJoint depends on it", error);

    // Two of a kind: either may go.
    GameObject* boxes = MakeGameObject("Boxes");
    Component* box = boxes->AddComponent(ClassID(BoxCollider));
    boxes->AddComponent(ClassID(BoxCollider));
    // Another BoxCollider stays to meet any requirement, so either box may go.
    EXPECT_TRUE(CanRemoveComponent(*box, &error));

    // A component outside its game object's list, or without one, is never removable (and says nothing).
    Component* loose = static_cast<Component*>(NewObjectFromCode<Rigidbody>());
    error = "kept";
    EXPECT_FALSE(CanRemoveComponent(*loose, &error));
    EXPECT_EQ("kept", error);
    // Pointing at a game object is not enough: the component must also be in that game object's
    // list.
    loose->SetGameObjectInternal(go);
    EXPECT_FALSE(CanRemoveComponent(*loose, &error));
    EXPECT_EQ("kept", error);
    // Detaches the loose component again before teardown.
    loose->SetGameObjectInternal(nullptr);
}

// Scripts

TEST_F(ScriptRequirementTest, UnusableScriptsAreRefusedWithTheirReason)
{
    GameObject* go = MakeGameObject("Host");
    struct Case
    {
        int result;
        bool editorScript;
        const char* text;
    };
    // Each case sets the script's type result and editor mark. In these cases the editor mark
    // changes the text only for the interface result. Results without a case of their own, such as
    // -2 and -7, fall back to the derive-from-MonoBehaviour text.
    const Case cases[] = {
        {kScriptTypeClassNameMismatch, true,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {kScriptTypeInterface, true,
         "Can't add script behaviour Mover because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {kScriptTypeInterface, false, "Can't add script behaviour Mover. The script can't be an interface!"},
        {kScriptTypeAbstract, false, "Can't add script behaviour Mover. The script class can't be abstract!"},
        {kScriptTypeNotCompiled, false,
         "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {kScriptTypeGeneric, false, "Can't add script behaviour Mover. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
        {-7, false, "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& c : cases)
    {
        // A fresh script per case, so one case's type result and editor mark can't leak into the
        // next.
        FakeScriptingHost::Script* script = Script("Mover");
        script->typeResult = c.result;
        script->editorScript = c.editorScript;
        std::string error;
        EXPECT_EQ(nullptr, AddScript(*go, script, &error)) << c.text;
        EXPECT_EQ(c.text, error);
    }
    std::string error;
    // A MonoBehaviour add with no script is refused with its own text.
    EXPECT_EQ(nullptr, go->AddComponent(ClassID(MonoBehaviour), nullptr, &error));
    EXPECT_EQ("Can't add script behaviour because the script couldn't be found.", error);
    EXPECT_EQ(1, go->GetComponentCount());

    // A usable script passes whatever its editor mark says, and gets its script.
    FakeScriptingHost::Script* usable = Script("Mover");
    usable->editorScript = true;
    Component* behaviour = AddScript(*go, usable, &error);
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ(FakeScriptingHost::Ptr(usable), host->GetBehaviourScript(*behaviour));
    // Scripts may repeat.
    EXPECT_NE(nullptr, AddScript(*go, usable, &error));
    EXPECT_EQ(3, go->GetComponentCount());
}

TEST_F(ScriptRequirementTest, ScriptRequiredTypesAddEngineClassesAndScripts)
{
    FakeScriptingHost::Script* brain = Script("Brain");
    // A host class that is neither an engine class nor a script.
    FakeScriptingHost::Class* unknown = host->AddClass("Unregistered", host->objectClass, "Elsewhere");
    // Carries the engine namespace but names no registered class, so it is skipped like the type
    // above.
    FakeScriptingHost::Class* fakeEngine = host->AddClass("NotAClass", host->objectClass, "CorvaneEngine");
    FakeScriptingHost::Script* mover =
        Script("Mover", {Engine(ClassID(Rigidbody)), brain->klass, unknown, fakeEngine, Engine(ClassID(Collider))});

    GameObject* go = MakeGameObject("Robot");
    Component* behaviour = AddScript(*go, mover);
    ASSERT_NE(nullptr, behaviour);
    // Requirements come first, in order; types with neither an engine class nor a script are skipped; an engine
    // requirement that fails is reported and the script is still added.
    ASSERT_EQ((Names{"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}), ClassNames(*go));
    EXPECT_EQ("Brain", ScriptNameOf(go->GetComponentAtIndex(2)));
    EXPECT_EQ(behaviour, go->GetComponentPtrAtIndex(3));
    EXPECT_EQ(1, ConsoleCapture::Count("Cannot add component of type 'Collider' because it is abstract."))
        << ConsoleCapture::Joined();
    EXPECT_EQ(1u, ConsoleCapture::Size());

    // Present types are not added again: a second Mover adds nothing else (the Collider is still missing).
    ConsoleCapture::Clear();
    ASSERT_NE(nullptr, AddScript(*go, mover));
    EXPECT_EQ(5, go->GetComponentCount());
    EXPECT_EQ(1u, ConsoleCapture::Size());

    // A derived component satisfies a required base type.
    GameObject* boxed = MakeGameObject("Boxed");
    boxed->AddComponent(ClassID(BoxCollider));
    boxed->AddComponent(ClassID(Rigidbody));
    // BoxCollider meets the Collider requirement and Rigidbody is already there, so only the
    // script is added.
    AddScript(*boxed, Script("Pusher", {Engine(ClassID(Collider)), Engine(ClassID(Rigidbody))}));
    EXPECT_EQ((Names{"Transform", "BoxCollider", "Rigidbody", "MonoBehaviour"}), ClassNames(*boxed));
}

TEST_F(ScriptRequirementTest, ScriptsRequiringEachOtherAreEachAddedOnce)
{
    FakeScriptingHost::Script* ping = Script("Ping");
    FakeScriptingHost::Script* pong = Script("Pong", {ping->klass});
    // Set after both scripts exist, which closes the cycle Ping needs Pong needs Ping.
    ping->klass->required = {pong->klass};
    // A script requiring its own class.
    FakeScriptingHost::Script* self = Script("Self");
    self->klass->required = {self->klass};

    GameObject* go = MakeGameObject("Pair");
    // Adding Ping first adds Pong. Pong's requirement on Ping is not added again, so the total is
    // Transform, Pong and Ping.
    ASSERT_NE(nullptr, AddScript(*go, ping));
    ASSERT_EQ(3, go->GetComponentCount());
    EXPECT_EQ("Pong", ScriptNameOf(go->GetComponentAtIndex(1)));
    EXPECT_EQ("Ping", ScriptNameOf(go->GetComponentAtIndex(2)));

    // A class requiring itself adds exactly one behaviour and logs nothing.
    ASSERT_NE(nullptr, AddScript(*go, self));
    EXPECT_EQ(4, go->GetComponentCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ScriptRequirementTest, AddByNameFindsScriptsByClassName)
{
    // Only registers the script. Its return value is not needed.
    Script("Mover");
    GameObject* go = CreateGameObject("Scripted", {"Mover", "CorvaneEngine.Mover"});
    // The engine namespace is dropped before the script lookup too. Nothing asks for a Transform here: a game object
    // made from names has only what the names and their requirements bring.
    ASSERT_EQ((Names{"MonoBehaviour", "MonoBehaviour"}), ClassNames(*go));
    EXPECT_EQ("Mover", ScriptNameOf(go->GetComponentAtIndex(0)));
}

TEST_F(ScriptRequirementTest, ScriptThatDestroysItselfWhileMadeGivesNull)
{
    // The hook runs as the script is set on the new behaviour and force-destroys it.
    host->onSetScript = [](Component& behaviour, void*) { DestroyObjectImmediate(&behaviour, true); };
    GameObject* go = MakeGameObject("Doomed");
    std::string error;
    EXPECT_EQ(nullptr, AddScript(*go, Script("Quitter"), &error));
    // The null result comes with no error text, and the game object keeps only its Transform.
    EXPECT_EQ("", error);
    EXPECT_EQ(1, go->GetComponentCount());
}

// Wake-up code run while a component is made may destroy it or its game object: the add gives null rather than a
// deleted component, and a game object created with such a component is none.
TEST_F(ComponentRequirementTest, ComponentOrGameObjectDestroyedByAnAwakeGivesNull)
{
    // Runs once for destruction during activation and once for destruction on creation from code.
    for (AwakeMode doomedIn : {kAwakeActivation, kAwakeCreatedByCode})
    {
        SCOPED_TRACE(int(doomedIn));
        // Static so the capture-free hook lambdas can read the current mode.
        static AwakeMode mode;
        mode = doomedIn;
        RecordingComponent::onAwake = [](RecordingComponent* self, AwakeMode awake)
        {
            if (awake == mode)
                DestroyObjectImmediate(self, true);
        };
        GameObject* go = MakeGameObject("Host");
        // Cleared so the last entry checked below comes from this add alone.
        SceneLog().clear();
        EXPECT_EQ(nullptr, go->AddComponent(ClassID(RecordingComponent)));
        EXPECT_EQ(1, go->GetComponentCount());
        // Nothing runs on the deleted component after its destruction.
        ASSERT_FALSE(SceneLog().empty());
        // The last entry in the scene log is the destruction notice, so no later step touched the
        // freed component.
        EXPECT_EQ("willDestroy", SceneLog().back().what);

        // Now the hook destroys the whole game object, without forcing.
        RecordingComponent::onAwake = [](RecordingComponent* self, AwakeMode awake)
        {
            if (awake == mode)
                DestroyObjectImmediate(&self->GetGameObject());
        };
        // Creation returns null instead of a destroyed game object.
        EXPECT_EQ(nullptr, CreateGameObject("Doomed", {"Transform", "RecordingComponent"}));
        RecordingComponent::onAwake = nullptr;
    }
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfDerivedClass(ClassID(GameObject), &gameObjects, false);
    // Only the two "Host" game objects, one per pass, remain. Both "Doomed" ones are gone.
    EXPECT_EQ(2u, gameObjects.size());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ScriptRequirementTest, ScriptThatDestroysItsGameObjectWhileMadeLeavesNoGameObject)
{
    // Destroys the game object as the Quitter script is set on it.
    host->onSetScript = [](Component& behaviour, void*) { DestroyObjectImmediate(&behaviour.GetGameObject()); };
    Script("Quitter");
    // The Rigidbody after the script is never reached, and creation returns null.
    EXPECT_EQ(nullptr, CreateGameObject("Doomed", {"Transform", "Quitter", "Rigidbody"}));
    std::vector<Object*> left;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &left, false);
    // Searching from the Object base finds nothing, so the components went with the game object.
    EXPECT_EQ(0u, left.size());
}

TEST_F(ScriptRequirementTest, RemovalCheckKnowsWhatScriptsRequire)
{
    FakeScriptingHost::Script* brain = Script("Brain");
    FakeScriptingHost::Script* mover = Script("Mover", {Engine(ClassID(Collider)), brain->klass});
    GameObject* go = MakeGameObject("Robot");
    Component* box = go->AddComponent(ClassID(BoxCollider));
    ASSERT_NE(nullptr, AddScript(*go, mover));
    Component* brainComponent = go->GetComponentPtrAtIndex(2);
    ASSERT_EQ("Brain", ScriptNameOf(*brainComponent));

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*box, &error));
    // A script dependent is named with "(Script)" after it. Mover needs a Collider, and the box is
    // the only one.
    EXPECT_EQ("Can't remove BoxCollider because Mover (Script) depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*brainComponent, &error));
    // Brain is required by Mover, and a script being removed is named the same way.
    EXPECT_EQ("Can't remove Brain (Script) because Mover (Script) depends on it", error);

    // Another collider provides the type: the box may go. Another Brain: either Brain may go.
    Component* sphere = go->AddComponent(ClassID(SphereCollider));
    // With a SphereCollider present either collider can meet Mover's Collider requirement, so both
    // may go.
    EXPECT_TRUE(CanRemoveComponent(*box, &error));
    EXPECT_TRUE(CanRemoveComponent(*sphere, &error));
    ASSERT_NE(nullptr, AddScript(*go, brain));
    // A second Brain meets the requirement, so the first may go and its error text is cleared.
    EXPECT_TRUE(CanRemoveComponent(*brainComponent, &error));
    EXPECT_EQ("", error);
}
