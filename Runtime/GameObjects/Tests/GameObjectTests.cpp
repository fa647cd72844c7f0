// GameObject and Component: the component list, activation order, active lists, tags and layers, notification
// mask, and the repairs done after loading.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

namespace
{
class GameObjectTest : public SceneTest
{
  protected:
    // The filter keeps the events whose name matches, in the order they were logged.
    std::vector<SceneEvent> EventsNamed(const char* what)
    {
        std::vector<SceneEvent> out;
        for (const SceneEvent& e : SceneLog())
        {
            if (e.what == what)
                out.push_back(e);
        }
        return out;
    }
    // The loop walks the intrusive active list from Begin to End through each node's next link and
    // collects the node owners in list order.
    std::vector<GameObject*> ListContents(int list)
    {
        std::vector<GameObject*> out;
        GameObjectList& l = GetActiveGameObjectLists()[list];
        for (const GameObjectListNode* n = l.Begin(); n != l.End(); n = n->next)
            out.push_back(n->owner);
        return out;
    }
};
} // namespace

TEST_F(GameObjectTest, ComponentListQueriesAttachAndRemove)
{
    GameObject* go = MakeGameObject("Box", false);
    // The hide flags set on the game object here are expected to be copied to the component
    // attached next.
    go->SetHideFlags(2);
    // Clearing the log makes index 0 the first event caused by attaching the plain component.
    SceneLog().clear();
    RecordingComponent* plain = AddComponent<RecordingComponent>(*go);
    MonoBehaviour* script = AddComponent<MonoBehaviour>(*go);

    // Inactive game object: attach wakes with the default mode, then production wakes as created by code.
    EXPECT_EQ((SceneEvent{"awake", plain->GetInstanceID(), kAwakeDefault}), SceneLog()[0]);
    EXPECT_EQ(2, plain->GetHideFlags());
    // Every listening component hears of each arrival, the new one included.
    const std::vector<SceneEvent> expectedAdds = {
        {"didAddComponent", plain->GetInstanceID(), plain->GetInstanceID()},
        {"didAddComponent", plain->GetInstanceID(), script->GetInstanceID()},
        {"didAddComponent", script->GetInstanceID(), script->GetInstanceID()},
    };
    // Each component is told only of arrivals from its own onwards. The plain component hears
    // itself and the script; the script hears only itself.
    EXPECT_EQ(expectedAdds, EventsNamed("didAddComponent"));

    // The three components are the transform, the plain component and the script.
    EXPECT_EQ(3, go->GetComponentCount());
    EXPECT_EQ(go->QueryTransform(), go->QueryComponentExactClass(ClassID(Transform)));
    EXPECT_EQ(plain, go->QueryComponentExactClass(ClassID(RecordingComponent)));
    EXPECT_EQ(script, go->QueryComponentExactClass(ClassID(MonoBehaviour)));
    // Lookups by base class return the first match in list order. With Component as the base, that
    // is the transform at index 0.
    EXPECT_EQ(plain, go->QueryComponentDerivedFrom(ClassID(RecordingComponent)));
    EXPECT_EQ(go->QueryTransform(), go->QueryComponentDerivedFrom(ClassID(Component)));
    // No component's exact class is Component, so the exact-class lookup finds nothing.
    EXPECT_EQ(nullptr, go->QueryComponentExactClass(ClassID(Component)));
    // The script counts as a RecordingComponent here, which gives the total of 2.
    EXPECT_EQ(2, go->CountComponentsDerivedFrom(ClassID(RecordingComponent)));
    EXPECT_EQ(3, go->CountComponentsDerivedFrom(ClassID(Component)));
    EXPECT_EQ(2, go->GetComponentIndex(script));
    EXPECT_EQ(go, script->GetGameObjectPtr());
    EXPECT_STREQ("Box", script->GetName());

    // Removing index 1 removes the plain component and shifts the script down to index 1. The
    // detached component then reports its class name instead of the game object's name.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(-1, go->GetComponentIndex(plain));
    EXPECT_EQ(1, go->GetComponentIndex(script));
    EXPECT_EQ(nullptr, plain->GetGameObjectPtr());
    EXPECT_STREQ("RecordingComponent", plain->GetName());

    // Active game object: attach wakes with the activation mode.
    go->Activate();
    SceneLog().clear();
    RecordingComponent* late = AddComponent<RecordingComponent>(*go);
    EXPECT_EQ((SceneEvent{"awake", late->GetInstanceID(), kAwakeActivation}), SceneLog()[0]);
}

TEST_F(GameObjectTest, DeactivatingParentDeactivatesChildrenFirstAndReactivationWakesScriptsLast)
{
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child", parent);
    GameObject& parentGO = parent->GetGameObject();
    GameObject& childGO = child->GetGameObject();
    MonoBehaviour* parentScript = AddComponent<MonoBehaviour>(parentGO);
    RecordingComponent* parentPlain = AddComponent<RecordingComponent>(parentGO);
    RecordingComponent* childPlain = AddComponent<RecordingComponent>(childGO);
    MonoBehaviour* childScript = AddComponent<MonoBehaviour>(childGO);
    childGO.SetTag(3);

    SceneLog().clear();
    // Deactivation runs child before parent. Within each game object it follows list order: plain
    // then script on the child, script then plain on the parent.
    parentGO.SetActive(0);
    const std::vector<SceneEvent> expectedDeactivation = {
        {"deactivate", childPlain->GetInstanceID(), 0},
        {"deactivate", childScript->GetInstanceID(), 0},
        {"deactivate", parentScript->GetInstanceID(), 0},
        {"deactivate", parentPlain->GetInstanceID(), 0},
    };
    EXPECT_EQ(expectedDeactivation, SceneLog());
    // The child's own flag is untouched; only its effective state follows the parent.
    EXPECT_TRUE(childGO.IsSelfActive());
    EXPECT_FALSE(childGO.IsActive());
    EXPECT_FALSE(childGO.GetActiveListNode().IsLinked());
    EXPECT_FALSE(parentGO.GetActiveListNode().IsLinked());

    // This game object is created while the parent is inactive, so it goes into the untagged list
    // ahead of the reactivated parent.
    GameObject* other = MakeGameObject("Other");
    SceneLog().clear();
    parentGO.SetActive(1);
    // Transforms and plain components first (children before parents), scripts last; all as activation.
    std::vector<SceneEvent> awakes = EventsNamed("awake");
    ASSERT_EQ(4u, awakes.size());
    for (const SceneEvent& e : awakes)
        EXPECT_EQ(kAwakeActivation, e.value);
    EXPECT_EQ(childPlain->GetInstanceID(), awakes[0].instanceID);
    EXPECT_EQ(parentPlain->GetInstanceID(), awakes[1].instanceID);
    // Equal execution order: the higher instance ID first.
    EXPECT_EQ(std::max(parentScript->GetInstanceID(), childScript->GetInstanceID()), awakes[2].instanceID);
    EXPECT_EQ(std::min(parentScript->GetInstanceID(), childScript->GetInstanceID()), awakes[3].instanceID);
    // Both appended at the ends of their lists.
    EXPECT_EQ((std::vector<GameObject*>{other, &parentGO}), ListContents(kActiveUntaggedList));
    EXPECT_EQ((std::vector<GameObject*>{&childGO}), ListContents(kActiveTaggedList));
}

TEST_F(GameObjectTest, ActivateAndDeactivateDoNothingWhenStateAlreadyHolds)
{
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child", parent);
    RecordingComponent* childPlain = AddComponent<RecordingComponent>(child->GetGameObject());
    AddComponent<RecordingComponent>(parent->GetGameObject());

    SceneLog().clear();
    // The child is already active, so setting its flag to active changes nothing and logs nothing.
    child->GetGameObject().SetActive(1);
    EXPECT_TRUE(SceneLog().empty());

    parent->GetGameObject().Deactivate(kDeactivateNormal);
    SceneLog().clear();
    // Inactive only because of the parent: the own flag is cleared, no component hears of it.
    child->GetGameObject().Deactivate(kDeactivateNormal);
    EXPECT_FALSE(child->GetGameObject().IsSelfActive());
    EXPECT_TRUE(SceneLog().empty());

    parent->GetGameObject().Activate();
    // Reactivating the parent does not revive a child whose own flag is off.
    EXPECT_FALSE(child->GetGameObject().IsActive());
    SceneLog().clear();
    child->GetGameObject().Activate();
    // The child's plain component is the last awake of the child's activation.
    EXPECT_EQ((SceneEvent{"awake", childPlain->GetInstanceID(), kAwakeActivation}), EventsNamed("awake").back());
}

TEST_F(GameObjectTest, SetActiveRecursivelySetsEveryOwnFlag)
{
    Transform* root = MakeTransform("Root");
    Transform* a = MakeTransform("A", root);
    Transform* b = MakeTransform("B", a);
    a->GetGameObject().SetActive(0);
    b->GetGameObject().SetActive(0);
    // Setting the tree active recursively turns on the own flag of every descendant, so A and B
    // become active even though they were switched off individually.
    root->GetGameObject().SetActiveRecursively(true);
    EXPECT_TRUE(a->GetGameObject().IsActive());
    EXPECT_TRUE(b->GetGameObject().IsActive());
    root->GetGameObject().SetActiveRecursively(false);
    EXPECT_FALSE(b->GetGameObject().IsSelfActive());
    EXPECT_FALSE(root->GetGameObject().IsActive());
}

TEST_F(GameObjectTest, NestedActivationIsRefusedAndTheOuterOneCompletes)
{
    GameObject* go = MakeGameObject("Busy");
    RecordingComponent* component = AddComponent<RecordingComponent>(*go);
    // The hook tries to activate the game object from inside its own deactivation.
    component->onDeactivate = [](RecordingComponent* self) { self->GetGameObject().Activate(); };
    go->Deactivate(kDeactivateNormal);
    EXPECT_EQ(1, ConsoleCapture::Count("GameObject is already being activated or deactivated."));
    EXPECT_FALSE(go->IsActive());
    // The busy state is cleared once the outer deactivation has finished.
    EXPECT_FALSE(go->IsActivating());
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* go = MakeGameObject("Prefab", false);
    // A persistent game object records the own flag but is never made effectively active and never
    // joins an active list.
    go->SetIsPersistent(true);
    go->Activate();
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->GetActiveListNode().IsLinked());
}

TEST_F(GameObjectTest, TagChangeMovesBetweenActiveLists)
{
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    GameObject* tagged = MakeGameObject("Tagged");
    tagged->SetTag(7);
    EXPECT_EQ((std::vector<GameObject*>{first, second}), ListContents(kActiveUntaggedList));
    // Changing the tag moves the game object from the untagged list to the end of the tagged list,
    // after the game object already there.
    first->SetTag(5);
    EXPECT_EQ((std::vector<GameObject*>{second}), ListContents(kActiveUntaggedList));
    EXPECT_EQ((std::vector<GameObject*>{tagged, first}), ListContents(kActiveTaggedList));
    EXPECT_EQ(5, first->GetTag());
    // An inactive game object takes its tag but joins no list.
    second->SetActive(0);
    second->SetTag(9);
    EXPECT_TRUE(ListContents(kActiveUntaggedList).empty());
}

TEST_F(GameObjectTest, LayerRangeIsCheckedAndChangesAreAnnounced)
{
    GameObject* go = MakeGameObject("Layered");
    RecordingComponent* component = AddComponent<RecordingComponent>(*go);
    SceneLog().clear();
    // Layer 31 is the highest layer accepted. The change is announced to each component as a
    // layersChanged event.
    go->SetLayer(31);
    EXPECT_EQ(31u, go->GetLayer());
    EXPECT_EQ((std::vector<SceneEvent>{{"layersChanged", component->GetInstanceID(), 0}}), SceneLog());

    SceneLog().clear();
    // Values of 32 and uint32_t(-1), which is 4294967295, are both rejected. The layer stays 31,
    // no event is sent, and the message is logged once for each value.
    for (uint32_t bad : {32u, uint32_t(-1)})
    {
        go->SetLayer(bad);
        EXPECT_EQ(31u, go->GetLayer());
    }
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_EQ(2, ConsoleCapture::Count(
                     "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTest, TransformListenerFlagFollowsComponentsThatHandleTheMessage)
{
    GameObject* go = MakeGameObject("Listened");
    Transform* transform = go->QueryTransform();
    // A game object holding only a transform has no listeners, so the flag is off.
    EXPECT_FALSE(transform->HasTransformListeners());
    RecordingComponent* listener = AddComponent<RecordingComponent>(*go);
    EXPECT_TRUE(transform->HasTransformListeners());
    // The supported-message mask then holds only the transform-listener bit.
    EXPECT_EQ(uint32_t(kTransformListenerNotification), go->GetSupportedMessages());
    go->RemoveComponentAtIndex(go->GetComponentIndex(listener));
    EXPECT_FALSE(transform->HasTransformListeners());
    EXPECT_EQ(0u, go->GetSupportedMessages());

    AddComponent<RecordingComponent>(*go);
    // Once destruction has begun, refreshing the mask gives 0 even though the component is still
    // attached.
    go->BeginDestruction();
    EXPECT_EQ(1u, EventsNamed("willDestroy").size());
    go->RefreshNotificationMask();
    EXPECT_EQ(0u, go->GetSupportedMessages());
}

TEST_F(GameObjectTest, ConflictingComponentIsTheFirstInListOrder)
{
    GameObject* go = MakeGameObject("Conflicted", false);
    MonoBehaviour* script = AddComponent<MonoBehaviour>(*go);
    RecordingComponent* plain = AddComponent<RecordingComponent>(*go);
    (void)plain;
    // No conflict function is set yet, so nothing conflicts.
    EXPECT_EQ(nullptr, go->FindConflictingComponent(ClassID(Transform)));
    // The lists are static so the returned pointers stay valid after the function returns.
    // Transform conflicts with RecordingComponent, and every other class gets the empty list.
    GameObject::SetConflictListFunction(
        [](int classID) -> const std::vector<int>*
        {
            static const std::vector<int> recordings = {ClassID(RecordingComponent)};
            static const std::vector<int> none;
            return classID == ClassID(Transform) ? &recordings : &none;
        });
    // Derived classes count: the script comes before the plain recording component.
    EXPECT_EQ(script, go->FindConflictingComponent(ClassID(Transform)));
    EXPECT_EQ(nullptr, go->FindConflictingComponent(ClassID(RecordingComponent)));
    // Resetting the function to null stops it from affecting later tests, and lookups go back to
    // finding nothing.
    GameObject::SetConflictListFunction(nullptr);
    EXPECT_EQ(nullptr, go->FindConflictingComponent(ClassID(Transform)));
}

TEST_F(GameObjectTest, ClassesThatCannotBeProducedAreRefused)
{
    GameObject* go = MakeGameObject("Host");
    // An engine component without code in this program, a class that is no component, and an unknown ID.
    for (int classID : {int(ClassID(Camera)), int(ClassID(Material)), 233 + 1})
    {
        // The log is cleared on each pass so the message count covers only the current class ID.
        ConsoleCapture::Clear();
        EXPECT_EQ(nullptr, go->ProduceComponent(classID)) << classID;
        EXPECT_EQ(1, ConsoleCapture::Count("Can't add component because the component '")) << classID;
    }
    // Only the transform remains, so none of the refused classes left an entry behind.
    EXPECT_EQ(1, go->GetComponentCount());
}
