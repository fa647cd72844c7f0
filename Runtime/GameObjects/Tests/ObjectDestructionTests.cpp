// Immediate destruction: every refusal, components with and without game objects, assets, whole hierarchies (order
// of deletion, hooks that add to the hierarchy, subtrees left out while they are being activated) and batch
// deletion.
#include <gtest/gtest.h>

#include <deque>

#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Tests/ComponentStandIns.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Testing/FakeScriptingHost.h"
#include "Runtime/Testing/FixedIdentities.h"

using namespace componentstandin;

namespace
{
const char* const kMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kComponentForbidden =
    "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
    "or OnValidate. You must use Destroy instead.";
const char* const kGameObjectForbidden =
    "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
    "or OnValidate. You must use Destroy instead.";
const char* const kComponentActivating = "Cannot destroy Component while GameObject is being activated or deactivated.";
const char* const kGameObjectActivating = "Cannot destroy GameObject while it is being activated or deactivated.";

void RecordWillDestroyEvent(void* userData, Object*, int eventCode)
{
    if (eventCode == kWillDestroyEvent)
        DeletionLog().push_back(*static_cast<std::string*>(userData));
}

class ObjectDestructionTest : public SceneTest
{
  protected:
    void RegisterMoreClasses() override { RegisterComponentStandIns(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        DeletionLog().clear();
    }
    void TearDown() override
    {
        SetDisableImmediateDestruction(false);
        SceneTest::TearDown();
    }

    bool Alive(int instanceID) { return Object::LookupObjectByInstanceID(instanceID) != nullptr; }
    // Records the label into the deletion log when the object is cleaned up.
    void Label(Object& object, const std::string& label)
    {
        m_Labels.push_back(label);
        object.AddEventCallback(&RecordWillDestroyEvent, &m_Labels.back());
    }
    // A game object under the parent (when given) whose Transform and stand-in component are labelled
    // "name.transform" and "name.tag"; the component also records its destruction hook and its destructor.
    template <class T> GameObject* LabelledGameObject(const std::string& name, const char* tag, Transform* parent)
    {
        GameObject* go = MakeGameObject(name.c_str());
        if (parent != nullptr)
            go->QueryTransform()->SetParent(parent);
        Label(*go->QueryTransform(), name + ".transform");
        T* component = static_cast<T*>(go->AddComponent(T::GetClassIDStatic()));
        const std::string label = name + "." + tag;
        component->tag = label;
        component->onWillDestroy = [label](Component&) { DeletionLog().push_back("will " + label); };
        Label(*component, label);
        Label(*go, name);
        return go;
    }

    std::deque<std::string> m_Labels;
};
} // namespace

TEST_F(ObjectDestructionTest, HierarchyIsDeletedLeavesFirstEachGameObjectAfterItsComponents)
{
    Transform* scene = MakeTransform("Scene");
    GameObject* root = LabelledGameObject<Rigidbody>("Root", "body", scene);
    GameObject* a = LabelledGameObject<MeshFilter>("A", "mesh", root->QueryTransform());
    LabelledGameObject<BoxCollider>("A1", "box", a->QueryTransform());
    LabelledGameObject<Rigidbody>("B", "body", root->QueryTransform());
    const int watcherID = AddComponent<RecordingComponent>(*a)->GetInstanceID();

    SceneLog().clear();
    DestroyObjectImmediate(root);

    const std::vector<std::string> expected = {
        // Every destruction hook runs before anything is deleted, parents first.
        "will Root.body", "will A.mesh", "will A1.box", "will B.body",
        // Deepest first; each object's clean-up is followed by its deletion before the next one starts.
        "A1.transform", "A1.box", "~A1.box", "A1", //
        "A.transform", "A.mesh", "~A.mesh", "A",   //
        "B.transform", "B.body", "~B.body", "B",   //
        "Root.transform", "Root.body", "~Root.body", "Root"};
    EXPECT_EQ(expected, DeletionLog());
    // The hierarchy was told it is being destroyed.
    ASSERT_GE(SceneLog().size(), 2u);
    EXPECT_EQ((SceneEvent{"deactivate", watcherID, kDeactivateGameObjectDestroyed}), SceneLog()[0]);
    EXPECT_EQ(0u, scene->GetChildrenCount());
    std::vector<Object*> left;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &left, false);
    EXPECT_EQ(2u, left.size());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

// Destruction hooks that add components (to a game object already prepared) or children (to one not yet prepared):
// everything added is deleted with the rest and nothing overruns the collection.
TEST_F(ObjectDestructionTest, ObjectsAddedByDestructionHooksAreDeletedWithTheHierarchy)
{
    GameObject* root = LabelledGameObject<Rigidbody>("Root", "body", nullptr);
    GameObject* c = LabelledGameObject<MeshFilter>("C", "mesh", root->QueryTransform());
    GameObject* d = LabelledGameObject<BoxCollider>("D", "box", root->QueryTransform());
    std::vector<int> added;

    static_cast<Rigidbody*>(root->QueryComponentExactClass(ClassID(Rigidbody)))->onWillDestroy = [d, &added](Component&)
    {
        GameObject* late = MakeGameObject("Late");
        EXPECT_TRUE(late->QueryTransform()->SetParent(d->QueryTransform()));
        added.push_back(late->GetInstanceID());
        added.push_back(late->QueryTransform()->GetInstanceID());
    };
    static_cast<MeshFilter*>(c->QueryComponentExactClass(ClassID(MeshFilter)))->onWillDestroy =
        [root, c, &added](Component&)
    {
        for (int i = 0; i < 3; ++i)
        {
            Component* extra = root->AddComponent(ClassID(HingeJoint));
            ASSERT_NE(nullptr, extra);
            added.push_back(extra->GetInstanceID());
        }
        Component* own = c->AddComponent(ClassID(SphereCollider));
        ASSERT_NE(nullptr, own);
        added.push_back(own->GetInstanceID());
    };

    DestroyObjectImmediate(root);
    ASSERT_EQ(6u, added.size());
    for (int instanceID : added)
        EXPECT_FALSE(Alive(instanceID)) << instanceID;
    std::vector<Object*> left;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &left, false);
    EXPECT_EQ(0u, left.size());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

// Destroying an ancestor from inside a child's deactivation: the child's subtree is left out and becomes a root.
TEST_F(ObjectDestructionTest, SubtreeBeingDeactivatedIsLeftOutAndDetached)
{
    static Transform* root;
    root = MakeTransform("Root");
    Transform* child = MakeTransform("Child", root);
    Transform* grandChild = MakeTransform("GrandChild", child);
    const int rootID = root->GetGameObject().GetInstanceID();
    RecordingComponent* hook = AddComponent<RecordingComponent>(child->GetGameObject());
    hook->onDeactivate = [](RecordingComponent*) { DestroyObjectImmediate(&root->GetGameObject()); };

    child->GetGameObject().SetActive(0);

    EXPECT_FALSE(Alive(rootID));
    ASSERT_TRUE(Alive(child->GetInstanceID()));
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(child, grandChild->GetParent());
    EXPECT_FALSE(child->GetGameObject().IsDestroying());
    EXPECT_FALSE(grandChild->GetGameObject().IsDestroying());
    // Reported by the preparation and again by the collection.
    EXPECT_EQ(2, ConsoleCapture::Count(kGameObjectActivating)) << ConsoleCapture::Joined();
}

TEST_F(ObjectDestructionTest, RefusalsAreReportedAndLeaveTheObject)
{
    ScopedFakeScriptingHost host;
    GameObject* go = MakeGameObject("Kept");
    Component* body = go->AddComponent(ClassID(Rigidbody));
    MonoBehaviour* script = AddComponent<MonoBehaviour>(*go);

    // A script component that is already being destroyed.
    host->destroyingBehaviours.push_back(script->GetInstanceID());
    DestroyObjectImmediate(script);
    EXPECT_EQ(1, ConsoleCapture::Count(kMultipleTimes));
    host->destroyingBehaviours.clear();

    // Immediate destruction forbidden (inside a physics or animation callback).
    ConsoleCapture::Clear();
    SetDisableImmediateDestruction(true);
    DestroyObjectImmediate(body, true);
    DestroyObjectImmediate(go);
    SetDisableImmediateDestruction(false);
    EXPECT_EQ(1, ConsoleCapture::Count(kComponentForbidden)) << ConsoleCapture::Joined();
    EXPECT_EQ(1, ConsoleCapture::Count(kGameObjectForbidden)) << ConsoleCapture::Joined();

    // The Transform without force.
    DestroyObjectImmediate(go->QueryTransform());
    EXPECT_EQ(1, ConsoleCapture::Count("Can't destroy Transform component of 'Kept'."));

    EXPECT_EQ(3, go->GetComponentCount());
    EXPECT_EQ(3u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
    for (const CapturedMessage& m : ConsoleCapture::Messages())
        EXPECT_EQ(kConsoleError, m.consoleType);

    // A game object whose destruction has begun refuses for itself and its components.
    ConsoleCapture::Clear();
    go->BeginDestruction();
    DestroyObjectImmediate(body);
    DestroyObjectImmediate(go);
    EXPECT_EQ(2, ConsoleCapture::Count(kMultipleTimes));
    EXPECT_EQ(3, go->GetComponentCount());
    EXPECT_TRUE(Alive(go->GetInstanceID()));
}

TEST_F(ObjectDestructionTest, NothingIsDestroyedWhileItsGameObjectIsBeingActivated)
{
    static Transform* child;
    Transform* parent = MakeTransform("Parent");
    child = MakeTransform("Child", parent);
    RecordingComponent* own = AddComponent<RecordingComponent>(child->GetGameObject());
    RecordingComponent* parents = AddComponent<RecordingComponent>(parent->GetGameObject());
    own->onDeactivate = [](RecordingComponent* self)
    {
        DestroyObjectImmediate(self, true);
        DestroyObjectImmediate(&self->GetGameObject());
    };
    // The parent's components are told after its children: the child is done, its parent is not.
    parents->onDeactivate = [](RecordingComponent*) { DestroyObjectImmediate(&child->GetGameObject()); };

    parent->GetGameObject().SetActive(0);
    EXPECT_EQ(1, ConsoleCapture::Count(kComponentActivating)) << ConsoleCapture::Joined();
    EXPECT_EQ(2, ConsoleCapture::Count(kGameObjectActivating)) << ConsoleCapture::Joined();
    EXPECT_EQ(3u, ConsoleCapture::Size());
    EXPECT_EQ(own, child->GetGameObject().QueryComponentExactClass(ClassID(RecordingComponent)));
    EXPECT_EQ(parent, child->GetParent());
}

TEST_F(ObjectDestructionTest, ComponentLeavesItsGameObjectAfterItsHooks)
{
    GameObject* go = MakeGameObject("Host");
    RecordingComponent* component = AddComponent<RecordingComponent>(*go);
    const int id = component->GetInstanceID();
    SceneLog().clear();
    DestroyObjectImmediate(component);
    const std::vector<SceneEvent> expected = {{"deactivate", id, kDeactivateComponentDestroyed},
                                              {"willDestroy", id, 0}};
    EXPECT_EQ(expected, SceneLog());
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(1, go->GetComponentCount());

    // On an inactive game object there is nothing to deactivate.
    go->SetActive(0);
    component = AddComponent<RecordingComponent>(*go);
    const int inactiveID = component->GetInstanceID();
    SceneLog().clear();
    DestroyObjectImmediate(component);
    EXPECT_EQ((std::vector<SceneEvent>{{"willDestroy", inactiveID, 0}}), SceneLog());
    EXPECT_EQ(1, go->GetComponentCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ObjectDestructionTest, ComponentThatDestroysItselfInItsDeactivationIsNotDestroyedTwice)
{
    GameObject* go = MakeGameObject("Host");
    RecordingComponent* component = AddComponent<RecordingComponent>(*go);
    component->onDeactivate = [](RecordingComponent* self)
    {
        GameObject& owner = self->GetGameObject();
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(self));
        DestroySingleObject(self);
    };
    const int id = component->GetInstanceID();
    SceneLog().clear();
    DestroyObjectImmediate(component);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(1u, SceneLog().size());
    EXPECT_EQ(1, go->GetComponentCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ObjectDestructionTest, DetachedComponentsAndAssetsAreDeletedAtOnce)
{
    RecordingComponent* loose = NewObjectFromCode<RecordingComponent>();
    const int looseID = loose->GetInstanceID();
    EditorExtension* asset = NewObjectFromCode<EditorExtension>();
    const int assetID = asset->GetInstanceID();
    SceneLog().clear();
    // Neither is inside a game object, so neither waits for the end of a callback.
    SetDisableImmediateDestruction(true);
    DestroyObjectImmediate(loose);
    DestroyObjectImmediate(asset);
    DestroyObjectImmediate(nullptr);
    EXPECT_FALSE(Alive(looseID));
    EXPECT_FALSE(Alive(assetID));
    EXPECT_EQ((std::vector<SceneEvent>{{"willDestroy", looseID, 0}}), SceneLog());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ObjectDestructionTest, ForcedComponentMissingFromItsListIsReportedAndStillDeleted)
{
    GameObject* go = MakeGameObject("Host");
    RecordingComponent* stray = NewObjectFromCode<RecordingComponent>();
    stray->SetGameObjectInternal(go);
    const int id = stray->GetInstanceID();
    DestroyObjectImmediate(stray, true);
    EXPECT_EQ(1, ConsoleCapture::Count("Component Removing internal failure"));
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(1, go->GetComponentCount());
}

namespace
{
class RecordingDetach : public FixedIdentities
{
  public:
    void DetachObjectFromFile(int instanceID, int mode) override { detached.emplace_back(instanceID, mode); }
    std::vector<std::pair<int, int>> detached;
};
} // namespace

TEST_F(ObjectDestructionTest, PersistentObjectsLeaveTheirFilesAsTheyAreCollected)
{
    RecordingDetach source;
    SetPersistentObjectSource(&source);
    GameObject* go = MakeGameObject("Stored");
    Component* body = go->AddComponent(ClassID(Rigidbody));
    body->SetIsPersistent(true);
    const int bodyID = body->GetInstanceID();
    DestroyObjectImmediate(go);
    SetPersistentObjectSource(nullptr);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{bodyID, 1}}), source.detached);
    EXPECT_FALSE(Alive(bodyID));
}

TEST_F(ObjectDestructionTest, BatchDeletionCleansUpEachObjectThenDeletesIt)
{
    Rigidbody* first = NewObjectFromCode<Rigidbody>();
    Rigidbody* second = NewObjectFromCode<Rigidbody>();
    first->tag = "first";
    second->tag = "second";
    Label(*first, "first");
    Label(*second, "second");
    const int ids[] = {first->GetInstanceID(), second->GetInstanceID()};
    Object* batch[] = {first, nullptr, second};
    DeleteObjectsBatch(batch, 3);
    EXPECT_EQ((std::vector<std::string>{"first", "~first", "second", "~second"}), DeletionLog());
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    DeleteObjectsBatch(nullptr, 0);
}

// Hierarchies as a damaged file leaves them (nothing repairs links on loading): a child listed twice, a component
// listed by two game objects or twice by one, parent links that loop. Every object is collected and deleted once
// (persistent objects leave their file as they are collected, which shows a second collection).
TEST_F(ObjectDestructionTest, DamagedHierarchyDeletesEachObjectOnce)
{
    enum Damage
    {
        kChildListedTwice,
        kComponentOfTwoGameObjects,
        kComponentListedTwice,
        kParentLinksLoop,
    };
    RecordingDetach source;
    SetPersistentObjectSource(&source);
    for (Damage damage : {kChildListedTwice, kComponentOfTwoGameObjects, kComponentListedTwice, kParentLinksLoop})
    {
        SCOPED_TRACE(int(damage));
        DeletionLog().clear();
        source.detached.clear();
        GameObject* root = LabelledGameObject<Rigidbody>("Root", "body", nullptr);
        GameObject* child = LabelledGameObject<MeshFilter>("Child", "mesh", root->QueryTransform());
        Transform* rootTransform = root->QueryTransform();
        Transform* childTransform = child->QueryTransform();
        Component* body = root->QueryComponentExactClass(ClassID(Rigidbody));
        Component* mesh = child->QueryComponentExactClass(ClassID(MeshFilter));
        body->SetIsPersistent(true);
        mesh->SetIsPersistent(true);
        const std::vector<std::pair<int, int>> detached = {{mesh->GetInstanceID(), 1}, {body->GetInstanceID(), 1}};
        const GameObject::ComponentPair bodyEntry(ClassID(Rigidbody), CachedPtr<Component>(body));
        switch (damage)
        {
        case kChildListedTwice:
            rootTransform->GetChildrenInternal().push_back(Transform::TransformRef(childTransform));
            break;
        case kComponentOfTwoGameObjects:
            child->GetComponentContainerInternal().push_back(bodyEntry);
            break;
        case kComponentListedTwice:
            root->GetComponentContainerInternal().push_back(bodyEntry);
            break;
        case kParentLinksLoop:
            childTransform->GetChildrenInternal().push_back(Transform::TransformRef(rootTransform));
            rootTransform->SetParentInternal(childTransform);
            break;
        }

        DestroyGameObjectHierarchy(*root);
        EXPECT_EQ(detached, source.detached);
        std::vector<std::string> deleted;
        for (const std::string& entry : DeletionLog())
        {
            if (entry.compare(0, 5, "will ") != 0)
                deleted.push_back(entry);
        }
        const std::vector<std::string> expected = {"Child.transform", "Child.mesh", "~Child.mesh", "Child",
                                                   "Root.transform",  "Root.body",  "~Root.body",  "Root"};
        EXPECT_EQ(expected, deleted);
        std::vector<Object*> left;
        Object::FindObjectsOfDerivedClass(ClassID(Object), &left, false);
        EXPECT_EQ(0u, left.size());
    }
    SetPersistentObjectSource(nullptr);
}

// A component that a game object of the hierarchy lists but that names a game object outside it is not deleted:
// its own game object still holds it.
TEST_F(ObjectDestructionTest, ComponentOfAnotherGameObjectListedInTheHierarchyStays)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* other = MakeGameObject("Other");
    Component* body = other->AddComponent(ClassID(Rigidbody));
    const int bodyID = body->GetInstanceID();
    root->GetComponentContainerInternal().push_back(
        GameObject::ComponentPair(ClassID(Rigidbody), CachedPtr<Component>(body)));

    DestroyObjectImmediate(root);
    ASSERT_TRUE(Alive(bodyID));
    EXPECT_EQ(other, body->GetGameObjectPtr());
    EXPECT_EQ(body, other->QueryComponentExactClass(ClassID(Rigidbody)));
}

// A transform in the hierarchy whose game object is missing is not deleted (nothing reaches it as a component), so
// it stays as a root of its own rather than keep a link to a deleted parent.
TEST_F(ObjectDestructionTest, TransformWithoutAGameObjectIsLeftAsARoot)
{
    Transform* root = MakeTransform("Root");
    Transform* child = MakeTransform("Child", root);
    Transform* grandChild = MakeTransform("GrandChild", child);
    GameObject& lost = child->GetGameObject();
    lost.RemoveComponentAtIndex(lost.GetComponentIndex(child));
    DestroySingleObject(&lost);
    ASSERT_EQ(nullptr, child->GetGameObjectPtr());

    const int rootID = root->GetInstanceID();
    DestroyObjectImmediate(&root->GetGameObject());
    EXPECT_FALSE(Alive(rootID));
    ASSERT_TRUE(Alive(child->GetInstanceID()));
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(child, grandChild->GetParent());
    EXPECT_TRUE(Alive(grandChild->GetInstanceID()));
}
