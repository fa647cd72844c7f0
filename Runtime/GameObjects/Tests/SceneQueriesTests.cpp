// Scene queries: the broadcast under receivers that change the scene, tag and main-camera searches, hierarchy
// lookups, text forms, the raising tag lookup and shader property names of managed strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/SceneQueries.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Testing/FakeScriptingHost.h"

namespace
{
enum
{
    // Class ID under which the test registers LevelReceiver and its message handler.
    CLASS_LevelReceiver = 212,
};

// (game object name, argument) of every "OnLevelWasLoaded" received, in order.
std::vector<std::pair<std::string, int>>& Deliveries()
{
    // A function-local static, so deliveries outlive each test until SetUp clears them.
    static std::vector<std::pair<std::string, int>> deliveries;
    return deliveries;
}

// Records "OnLevelWasLoaded" with its argument; a hook may change the scene on receipt.
class LevelReceiver : public Component
{
    REGISTER_DERIVED_CLASS(LevelReceiver, Component)
  public:
    explicit LevelReceiver(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    // Registers Receive as the kOnLevelWasLoaded handler with an int parameter.
    // RegisterMoreClasses passes this function to RegisterClassCallbacks, so registration happens
    // for each test.
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(ClassID(LevelReceiver), kOnLevelWasLoaded, &LevelReceiver::Receive,
                                           kMessageParamInt);
    }
    // Optional hook, empty by default; a test sets it on one receiver to change the scene in the
    // middle of a broadcast.
    std::function<void()> onReceive;

  private:
    // The receiver is the component the handler was registered for, so the static_cast holds. The
    // delivery is recorded before the hook runs, so a hook that destroys its own object still
    // leaves that object's entry.
    static void Receive(Object* receiver, int, MessageData& data)
    {
        LevelReceiver* self = static_cast<LevelReceiver*>(receiver);
        Deliveries().emplace_back(self->GetName(), data.GetInt());
        if (self->onReceive)
            self->onReceive();
    }
};
IMPLEMENT_CLASS(LevelReceiver)

// Stands in for the camera, a behaviour written elsewhere; only its switch matters here.
class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
  public:
    explicit Camera(MemoryLabel label, CreationMode mode = kCreateDefault) : Behaviour(label, mode) {}

  protected:
    // Empty manager hooks mean enabling and disabling change only the enabled switch, which is all
    // FindMainCamera is tested against.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
IMPLEMENT_CLASS(Camera)

class SceneQueriesTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        // Cleared before the base setup so that no deliveries from an earlier test remain.
        Deliveries().clear();
        SceneTest::SetUp();
        // The default tags supply the names the tag tests use, such as MainCamera as 5 and
        // Untagged as 0.
        TagManager::RegisterDefaultTagsAndLayers();
    }
    void TearDown() override
    {
        // The base teardown runs before the tag tables are cleaned up, the reverse of SetUp.
        SceneTest::TearDown();
        CleanupTagManagerTables();
    }
    // Hook called by the base fixture to register the two test classes; Camera has no initialize
    // callback because it handles no messages.
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(ClassID(LevelReceiver), &LevelReceiver::RegisterClass, &LevelReceiver::InitializeClass,
                               nullptr, nullptr);
        RegisterClassCallbacks(ClassID(Camera), &Camera::RegisterClass, nullptr, nullptr, nullptr);
    }

    // A game object with one LevelReceiver, so that it answers the broadcast.
    GameObject* MakeReceiver(const char* name, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, active);
        gameObject->ProduceComponent(ClassID(LevelReceiver));
        return gameObject;
    }
    GameObject* MakeTagged(const char* name, int tag, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, active);
        gameObject->SetTag(uint32_t(tag));
        return gameObject;
    }
    // Returns the first component of exactly this class and assumes the game object has one.
    static LevelReceiver& ReceiverOf(GameObject& gameObject)
    {
        return *static_cast<LevelReceiver*>(gameObject.QueryComponentExactClass(ClassID(LevelReceiver)));
    }
    // Names of the game objects in ascending instance-ID order: the broadcast's order.
    static std::vector<std::string> InBroadcastOrder(std::vector<GameObject*> gameObjects)
    {
        std::sort(gameObjects.begin(), gameObjects.end(),
                  [](GameObject* a, GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        std::vector<std::string> names;
        for (GameObject* g : gameObjects)
            names.push_back(g->GetName());
        return names;
    }
    static std::vector<std::string> DeliveredNames()
    {
        std::vector<std::string> names;
        for (const auto& d : Deliveries())
            names.push_back(d.first);
        return names;
    }
};
} // namespace

// Broadcast

TEST_F(SceneQueriesTest, BroadcastReachesActiveGameObjectsInInstanceIDOrder)
{
    GameObject* a = MakeReceiver("A");
    GameObject* b = MakeReceiver("B");
    // A self-inactive receiver is left out of the broadcast.
    MakeReceiver("Inactive", false);
    GameObject* c = MakeReceiver("C");
    // A child under an inactive parent is not active in the hierarchy.
    Transform* parent = MakeTransform("Parent", nullptr, false);
    MakeReceiver("Hidden child")->QueryTransform()->SetParent(parent);

    // 7 is the int argument that every receiver records.
    SendMessageToAllGameObjects(kOnLevelWasLoaded, kMessageParamInt, 7);
    // Only A, B and C are expected; the inactive one and the hidden child get nothing.
    EXPECT_EQ(InBroadcastOrder({a, b, c}), DeliveredNames());
    for (const auto& d : Deliveries())
        EXPECT_EQ(7, d.second);
}

TEST_F(SceneQueriesTest, BroadcastSkipsGameObjectsRemovedByEarlierReceivers)
{
    // Runtime instance IDs fall with each new object, so the newest game object hears first.
    GameObject* destroyed = MakeReceiver("Destroyed");
    GameObject* deactivated = MakeReceiver("Deactivated");
    GameObject* survivor = MakeReceiver("Survivor");
    GameObject* first = MakeReceiver("First");
    // Guards the order the test relies on: First must be delivered before the other three.
    ASSERT_LT(first->GetInstanceID(), destroyed->GetInstanceID());
    // Kept as an ID because the pointer dangles once the hook destroys the object.
    const int destroyedID = destroyed->GetInstanceID();
    // During First's delivery, the hook removes one later receiver, deactivates another and adds a
    // new one. Only Survivor is expected to hear after that, so the new game object does not join
    // this broadcast.
    ReceiverOf(*first).onReceive = [&]()
    {
        DestroyObjectImmediate(destroyed);
        deactivated->Deactivate(kDeactivateNormal);
        MakeReceiver("Created during");
    };

    SendMessageToAllGameObjects(kOnLevelWasLoaded, kMessageParamInt, 1);
    EXPECT_EQ((std::vector<std::string>{"First", "Survivor"}), DeliveredNames());
    // The destroyed object no longer resolves by its instance ID.
    EXPECT_EQ(nullptr, Object::LookupObjectByInstanceID(destroyedID));
    (void)survivor;
}

// A receiver that destroys its own game object ends the delivery to that game object: its other components are gone
// with it. The broadcast goes on with the next game object.
TEST_F(SceneQueriesTest, BroadcastSurvivesAReceiverThatDestroysItsOwnGameObject)
{
    GameObject* second = MakeReceiver("Second");
    GameObject* self = MakeReceiver("Self");
    // Self now carries three receivers, and ReceiverOf hooks only the first. Only one "Self"
    // delivery is expected, because the other two go with the destroyed game object.
    self->ProduceComponent(ClassID(LevelReceiver));
    self->ProduceComponent(ClassID(LevelReceiver));
    // Self was made later, so its lower ID puts it first in the broadcast.
    ASSERT_LT(self->GetInstanceID(), second->GetInstanceID());
    // Captures the pointer by value; the hook destroys Self during Self's own delivery.
    ReceiverOf(*self).onReceive = [self]() { DestroyObjectImmediate(self); };

    SendMessageToAllGameObjects(kOnLevelWasLoaded, kMessageParamInt, 1);
    EXPECT_EQ((std::vector<std::string>{"Self", "Second"}), DeliveredNames());
}

// Tags and the main camera

TEST_F(SceneQueriesTest, TagSearchesWalkTheTaggedActiveListInOrder)
{
    GameObject* first = MakeTagged("First", 6);
    MakeTagged("Other tag", 7);
    MakeTagged("Inactive", 6, false);
    GameObject* second = MakeTagged("Second", 6);
    MakeGameObject("Untagged");

    EXPECT_EQ(first, FindGameObjectWithTag(6));
    // Starts with one element to show that the search appends to the vector rather than replacing
    // it.
    std::vector<GameObject*> found(1, nullptr);
    FindGameObjectsWithTag(6, found);
    // Same order as FindGameObjectWithTag: First before Second, with the inactive and other-tagged
    // objects left out.
    EXPECT_EQ((std::vector<GameObject*>{nullptr, first, second}), found);
    // Tag 0 lives in the other list: nothing is found.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    found.clear();
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());
    // A tag no object carries finds nothing.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(12345));
}

TEST_F(SceneQueriesTest, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    // Camera must derive from Behaviour for SetEnabled below to apply.
    ASSERT_TRUE(Object::ClassDerivesFrom(ClassID(Camera), ClassID(Behaviour)));
    EXPECT_EQ(nullptr, FindMainCamera());
    // Neither a tag-5 game object without a camera nor a camera without tag 5 counts as the main
    // camera.
    MakeTagged("Tagged without camera", 5);
    GameObject* untagged = MakeGameObject("Untagged camera");
    untagged->ProduceComponent(ClassID(Camera));
    EXPECT_EQ(nullptr, FindMainCamera());

    Camera* disabled = static_cast<Camera*>(MakeTagged("Disabled", 5)->ProduceComponent(ClassID(Camera)));
    // A disabled camera is skipped, so Enabled, made later, is found.
    disabled->SetEnabled(false);
    Camera* enabled = static_cast<Camera*>(MakeTagged("Enabled", 5)->ProduceComponent(ClassID(Camera)));
    EXPECT_EQ(enabled, FindMainCamera());
    // Once enabled again, Disabled wins because it was tagged and made first.
    disabled->SetEnabled(true);
    EXPECT_EQ(disabled, FindMainCamera());
}

// Hierarchy lookups

TEST_F(SceneQueriesTest, ComponentsInChildrenComeDepthFirstWithInactiveHandling)
{
    // root [r1, m1] -> a [r2] -> a1 [r3]; root -> b (inactive) [r4] -> b1 [r5]
    Transform* root = MakeTransform("root");
    Transform* a = MakeTransform("a", root);
    Transform* a1 = MakeTransform("a1", a);
    Transform* b = MakeTransform("b", root);
    Transform* b1 = MakeTransform("b1", b);
    Component* r1 = AddComponent<RecordingComponent>(root->GetGameObject());
    Component* m1 = AddComponent<MonoBehaviour>(root->GetGameObject());
    Component* r2 = AddComponent<RecordingComponent>(a->GetGameObject());
    Component* r3 = AddComponent<RecordingComponent>(a1->GetGameObject());
    Component* r4 = AddComponent<RecordingComponent>(b->GetGameObject());
    Component* r5 = AddComponent<RecordingComponent>(b1->GetGameObject());
    // Deactivating b also makes b1 inactive in the hierarchy.
    b->GetGameObject().Deactivate(kDeactivateNormal);

    std::vector<Component*> found;
    // false leaves inactive game objects out, so b and b1 add nothing. m1 is still found by the
    // RecordingComponent search, right after r1 in component order.
    GameObject::GetComponentsInChildren(root->GetGameObject(), false, ClassID(RecordingComponent), found);
    EXPECT_EQ((std::vector<Component*>{r1, m1, r2, r3}), found);

    found.clear();
    // Including inactive objects adds b's and b1's components, keeping the depth-first order root,
    // a, a1, b, b1.
    GameObject::GetComponentsInChildren(root->GetGameObject(), true, ClassID(RecordingComponent), found);
    EXPECT_EQ((std::vector<Component*>{r1, m1, r2, r3, r4, r5}), found);

    // Exact classes and the transforms through the base class.
    found.clear();
    // Searching for MonoBehaviour yields only m1, not the plain RecordingComponents.
    GameObject::GetComponentsInChildren(root->GetGameObject(), false, ClassID(MonoBehaviour), found);
    EXPECT_EQ((std::vector<Component*>{m1}), found);
    found.clear();
    // Transforms are components too, so a transform search from a returns a's and a1's.
    GameObject::GetComponentsInChildren(a->GetGameObject(), false, ClassID(Transform), found);
    EXPECT_EQ((std::vector<Component*>{a, a1}), found);

    // Starting at an inactive game object: nothing without inactive ones, its subtree with them.
    found.clear();
    // found stays empty after this call, so the next call starts from an empty vector.
    GameObject::GetComponentsInChildren(b->GetGameObject(), false, ClassID(RecordingComponent), found);
    EXPECT_TRUE(found.empty());
    GameObject::GetComponentsInChildren(b->GetGameObject(), true, ClassID(RecordingComponent), found);
    EXPECT_EQ((std::vector<Component*>{r4, r5}), found);
}

TEST_F(SceneQueriesTest, ComponentInParentsIsFoundByExactClassUpwards)
{
    Transform* root = MakeTransform("root");
    Transform* middle = MakeTransform("middle", root);
    Transform* leaf = MakeTransform("leaf", middle);
    Component* atRoot = AddComponent<RecordingComponent>(root->GetGameObject());
    Component* script = AddComponent<MonoBehaviour>(middle->GetGameObject());

    // The search walks leaf, middle and root in turn and returns the first match.
    EXPECT_EQ(atRoot, FindComponentInParents(leaf->GetGameObject(), ClassID(RecordingComponent)));
    EXPECT_EQ(script, FindComponentInParents(leaf->GetGameObject(), ClassID(MonoBehaviour)));
    // The starting game object is checked first, so leaf's own transform is returned.
    EXPECT_EQ(leaf, FindComponentInParents(leaf->GetGameObject(), ClassID(Transform)));
    // No LevelReceiver exists anywhere up the chain.
    EXPECT_EQ(nullptr, FindComponentInParents(leaf->GetGameObject(), ClassID(LevelReceiver)));
}

TEST_F(SceneQueriesTest, BindingFindsTheScriptOfTheClassOrADerivedOne)
{
    // The fake scripting runtime is installed only for this scope.
    ScopedFakeScriptingHost fake;
    FakeScriptingHost::Class* base = fake->AddClass("Mover", fake->behaviourClass);
    FakeScriptingHost::Class* derived = fake->AddClass("FastMover", base);
    FakeScriptingHost::Class* other = fake->AddClass("Spinner", fake->behaviourClass);
    MonoScript* baseScript = FakeScriptingHost::Ptr(fake->AddScript("Mover", base));
    MonoScript* derivedScript = FakeScriptingHost::Ptr(fake->AddScript("FastMover", derived));
    MonoScript* otherScript = FakeScriptingHost::Ptr(fake->AddScript("Spinner", other));

    GameObject* go = MakeGameObject("Animated");
    Component* plain = AddComponent<RecordingComponent>(*go);
    Component* withoutScript = go->ProduceComponent(ClassID(MonoBehaviour));
    // fast is added before mover, so a search for the base script reaches fast first.
    Component* fast = go->ProduceComponent(ClassID(MonoBehaviour), derivedScript);
    Component* mover = go->ProduceComponent(ClassID(MonoBehaviour), baseScript);

    // A component whose script class derives from the requested script's class matches, so fast
    // answers for Mover.
    EXPECT_EQ(fast, GameObject::FindComponentForBinding(*go, ClassID(MonoBehaviour), baseScript));
    EXPECT_EQ(fast, GameObject::FindComponentForBinding(*go, ClassID(MonoBehaviour), derivedScript));
    // Spinner is not related to FastMover or Mover, so nothing matches.
    EXPECT_EQ(nullptr, GameObject::FindComponentForBinding(*go, ClassID(MonoBehaviour), otherScript));
    // A null script matches nothing, not even the MonoBehaviour that has no script.
    EXPECT_EQ(nullptr, GameObject::FindComponentForBinding(*go, ClassID(MonoBehaviour), nullptr));
    // Other classes: the first component deriving from the class.
    EXPECT_EQ(plain, GameObject::FindComponentForBinding(*go, ClassID(RecordingComponent), nullptr));
    // For classes other than MonoBehaviour, the script argument is ignored.
    EXPECT_EQ(go->QueryTransform(), GameObject::FindComponentForBinding(*go, ClassID(Transform), otherScript));
    (void)withoutScript;
    (void)mover;
}

// Text forms and names

TEST_F(SceneQueriesTest, ObjectToStringNamesTheEngineClassOrTheScriptClass)
{
    ScopedFakeScriptingHost fake;
    // The class is placed in namespace "Game", which the expected text below leaves out.
    FakeScriptingHost::Class* klass = fake->AddClass("PlayerController", fake->behaviourClass, "Game");
    MonoScript* script = FakeScriptingHost::Ptr(fake->AddScript("PlayerController", klass));
    GameObject* grass = MakeGameObject("Grass");
    Component* behaviour = grass->ProduceComponent(ClassID(MonoBehaviour), script);

    // A null object prints as "null".
    EXPECT_EQ("null", ObjectToString(nullptr));
    // Engine classes are named with their engine namespace; a script is named by its class name
    // alone.
    EXPECT_EQ("Grass (CorvaneEngine.GameObject)", ObjectToString(grass));
    EXPECT_EQ("Grass (CorvaneEngine.Transform)", ObjectToString(grass->QueryTransform()));
    EXPECT_EQ("Grass (PlayerController)", ObjectToString(behaviour));
    // A script component without a script names no class.
    EXPECT_EQ("Grass ()", ObjectToString(grass->ProduceComponent(ClassID(MonoBehaviour))));
}

TEST_F(SceneQueriesTest, UnknownTagNameRaisesInTheCallingScript)
{
    {
        ScopedFakeScriptingHost fake;
        // Known tag names map to their numbers from the default table.
        EXPECT_EQ(5, StringToTagThrowing(fake->MakeString("MainCamera")));
        EXPECT_EQ(0, StringToTagThrowing(fake->MakeString("Untagged")));
        EXPECT_TRUE(fake->raised.empty());
        // An unknown name returns -1 and raises the message in the fake runtime.
        EXPECT_EQ(-1, StringToTagThrowing(fake->MakeString("Enemy")));
        EXPECT_EQ((std::vector<std::string>{"Tag: Enemy is not defined!"}), fake->raised);
    }
    // Without a scripting runtime the raise becomes an error in the log.
    EXPECT_EQ(-1, StringToTagThrowing(nullptr));
    // The null string gives an empty name, hence the two spaces in the logged message.
    EXPECT_EQ(1, ConsoleCapture::Count("Tag:  is not defined!"));
}

namespace
{
// A property name table for the tests: names get IDs in order of first appearance.
std::map<std::string, int>& PropertyNames()
{
    static std::map<std::string, int> names;
    return names;
}
// A name already in the table keeps its ID, and a new one gets the current table size, so the
// first name gets 0 and the second 1.
int InternPropertyName(const char* name)
{
    auto inserted = PropertyNames().emplace(name, int(PropertyNames().size()));
    return inserted.first->second;
}
} // namespace

TEST_F(SceneQueriesTest, PropertyNamesOfManagedStrings)
{
    ScopedFakeScriptingHost fake;
    PropertyNames().clear();
    // Before an init function is set, the conversion returns -1.
    EXPECT_EQ(-1, ScriptingStringToPropertyName(fake->MakeString("_MainTex")));
    SetPropertyNameInitFunction(&InternPropertyName);

    // A null string returns -1 without reaching the table.
    EXPECT_EQ(-1, ScriptingStringToPropertyName(nullptr));
    EXPECT_TRUE(PropertyNames().empty());
    const int mainTex = ScriptingStringToPropertyName(fake->MakeString("_MainTex"));
    // The same text gets the same ID on a second call, and a different text gets another.
    EXPECT_EQ(mainTex, ScriptingStringToPropertyName(fake->MakeString("_MainTex")));
    EXPECT_NE(mainTex, ScriptingStringToPropertyName(fake->MakeString("_Color")));

    // 255 ASCII units take the copy on the stack, 256 the runtime's conversion; both name the same table entries.
    const std::string name255(255, 'p');
    const std::string name256(256, 'p');
    // Counting the runtime's UTF-8 conversions tells the two conversion paths apart.
    const int conversionsBefore = fake->utf8Conversions;
    const int id255 = ScriptingStringToPropertyName(fake->MakeString(name255));
    EXPECT_EQ(conversionsBefore, fake->utf8Conversions);
    // Interning the same text again returns the ID already given, which shows which entry the
    // conversion used.
    EXPECT_EQ(InternPropertyName(name255.c_str()), id255);
    const int id256 = ScriptingStringToPropertyName(fake->MakeString(name256));
    EXPECT_EQ(conversionsBefore + 1, fake->utf8Conversions);
    EXPECT_EQ(InternPropertyName(name256.c_str()), id256);
    EXPECT_NE(id255, id256);

    // A short name that is not ASCII goes through the runtime and arrives as UTF-8.
    const int accented = ScriptingStringToPropertyName(fake->MakeString("_Farbe\xc3\xa9"));
    EXPECT_EQ(conversionsBefore + 2, fake->utf8Conversions);
    EXPECT_EQ(InternPropertyName("_Farbe\xc3\xa9"), accented);
    // The empty name is a name.
    EXPECT_EQ(InternPropertyName(""), ScriptingStringToPropertyName(fake->MakeString("")));
    // Cleared so that later tests do not call into the test table.
    SetPropertyNameInitFunction(nullptr);
}
