// The repairs a game object and its components get after loading, with their exact messages.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

namespace
{
class GameObjectConsistencyTest : public SceneTest
{
  protected:
    // A loaded-looking game object: components listed by hand, links set by hand, nothing woken.
    GameObject* MakeBareGameObject(const char* name)
    {
        // Creating with the loaded-from-file mode leaves the game object without a transform.
        // MissingTransformIsAdded relies on exactly that state.
        GameObject* go = NewObjectFromCode<GameObject>(kAwakeLoadedFromFile);
        go->SetName(name);
        return go;
    }
    template <class T> T* MakeLooseComponent()
    {
        // The component is built through the class registry by class ID and belongs to no game
        // object. The static_cast assumes the registry returns an object of exactly class T.
        return static_cast<T*>(Object::CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObjectId, kCreateDefault));
    }
    void List(GameObject& go, Component& component)
    {
        // Only the game object's side of the link is written here. The component's own game-object
        // pointer is set separately by the caller, or deliberately left unset to mimic a lost
        // reference.
        go.GetComponentContainerInternal().push_back(
            GameObject::ComponentPair(component.GetClassID(), CachedPtr<Component>(&component)));
    }
};
} // namespace

TEST_F(GameObjectConsistencyTest, MissingTransformIsAdded)
{
    GameObject* go = MakeBareGameObject("NoTransform");
    // A single repair pass must both report the missing transform and attach a new one whose owner
    // is this game object.
    go->CheckConsistency();
    EXPECT_EQ(1, ConsoleCapture::Count("Transform component could not be found on game object. Adding one!"));
    ASSERT_NE(nullptr, go->QueryTransform());
    EXPECT_EQ(go, go->QueryTransform()->GetGameObjectPtr());
}

TEST_F(GameObjectConsistencyTest, SecondTransformMovesToAnOrphanGameObject)
{
    GameObject* go = MakeBareGameObject("Twice");
    Transform* first = MakeLooseComponent<Transform>();
    Transform* second = MakeLooseComponent<Transform>();
    RecordingComponent* other = MakeLooseComponent<RecordingComponent>();
    // List order matters here: the first transform listed stays, the second is split off, and the
    // plain component slides from index 2 to index 1.
    for (Component* c :
         {static_cast<Component*>(first), static_cast<Component*>(second), static_cast<Component*>(other)})
    {
        List(*go, *c);
        c->SetGameObjectInternal(go);
    }
    go->CheckConsistency();

    EXPECT_EQ(1, ConsoleCapture::Count(
                     "Object has multiple transform components. Created dummy GameObject and added transform to it!"));
    // The two remaining entries are the first transform and the plain component.
    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(first, go->QueryTransform());
    EXPECT_EQ(other, go->GetComponentPtrAtIndex(1));
    GameObject* orphan = second->GetGameObjectPtr();
    ASSERT_NE(nullptr, orphan);
    EXPECT_NE(go, orphan);
    EXPECT_STREQ("!! ORPHAN TRANSFORM !!", orphan->GetName());
    EXPECT_EQ(second, orphan->QueryTransform());
}

TEST_F(GameObjectConsistencyTest, PersistentGameObjectKeepsBothTransforms)
{
    GameObject* go = MakeBareGameObject("Kept");
    // A persistent object gets a different, shorter message and no orphan game object. Both
    // transforms stay listed.
    go->SetIsPersistent(true);
    for (int i = 0; i < 2; ++i)
    {
        Transform* t = MakeLooseComponent<Transform>();
        List(*go, *t);
        t->SetGameObjectInternal(go);
    }
    go->CheckConsistency();
    EXPECT_EQ(1, ConsoleCapture::Count("Object has multiple transform components!"));
    EXPECT_EQ(2, go->GetComponentCount());
}

TEST_F(GameObjectConsistencyTest, BrokenComponentEntriesAreMendedOrRemoved)
{
    GameObject* go = MakeBareGameObject("Mixed");
    // The stranger is a complete game object, so its instance ID names a real object that is not a
    // component.
    GameObject* stranger = MakeGameObject("Stranger");
    Transform* transform = MakeLooseComponent<Transform>();
    List(*go, *transform);
    transform->SetGameObjectInternal(go);

    // Lost its game-object reference in the file: given back.
    RecordingComponent* lost = MakeLooseComponent<RecordingComponent>();
    // The lost component is listed but never given a game object, which is the state that is
    // repaired rather than removed.
    List(*go, *lost);
    // Belongs to another game object: dropped and hidden.
    RecordingComponent* foreign = MakeLooseComponent<RecordingComponent>();
    List(*go, *foreign);
    foreign->SetGameObjectInternal(stranger);
    // Names nothing that exists or could be loaded.
    GameObject::ComponentPair missing(ClassID(RecordingComponent), CachedPtr<Component>());
    // The cached pointer is empty, so the entry can only be resolved through this instance ID.
    missing.second.SetInstanceID(424242);
    go->GetComponentContainerInternal().push_back(missing);
    // Names an object that is no component.
    GameObject::ComponentPair notAComponent(ClassID(RecordingComponent), CachedPtr<Component>());
    // This entry's ID resolves to a GameObject, not a Component.
    notAComponent.second.SetInstanceID(stranger->GetInstanceID());
    go->GetComponentContainerInternal().push_back(notAComponent);

    go->CheckConsistency();

    // Of the three entries removed, one produces the could-not-be-loaded message and two the
    // failed-to-load message. The lost component produces only the broken-reference message.
    EXPECT_EQ(1, ConsoleCapture::Count(
                     "Component RecordingComponent could not be loaded when loading game object. Cleaning up!"));
    EXPECT_EQ(1, ConsoleCapture::Count("Component (RecordingComponent) has a broken GameObject reference. Fixing!"));
    EXPECT_EQ(2, ConsoleCapture::Count("Failed to load component (RecordingComponent)! Removing it!"));
    // What remains is the transform at index 0 and the repaired lost component at index 1.
    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(lost, go->GetComponentPtrAtIndex(1));
    EXPECT_EQ(go, lost->GetGameObjectPtr());
    // The foreign component is not deleted or reassigned. Its hide flags are set to the exact
    // value asserted, and it stays with the stranger.
    EXPECT_EQ(13, foreign->GetHideFlags());
    EXPECT_EQ(stranger, foreign->GetGameObjectPtr());
}

TEST_F(GameObjectConsistencyTest, EntryClassIDIsTakenFromTheLoadedComponent)
{
    // A damaged file pairs a Transform's class ID with another component: lookups must not treat it as one.
    GameObject* go = MakeBareGameObject("Damaged");
    RecordingComponent* impostor = MakeLooseComponent<RecordingComponent>();
    // The entry's class ID says Transform, but the pointer it holds is a RecordingComponent.
    go->GetComponentContainerInternal().push_back(
        GameObject::ComponentPair(ClassID(Transform), CachedPtr<Component>(impostor)));
    impostor->SetGameObjectInternal(go);
    // Even before repair, the transform lookup does not accept the mislabelled entry.
    EXPECT_EQ(nullptr, go->QueryTransform());
    go->CheckConsistency();
    // After repair, the entry's class ID is rewritten from the component itself. A real transform
    // is then added, because none was present.
    EXPECT_EQ(ClassID(RecordingComponent), go->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(1, ConsoleCapture::Count("Transform component could not be found on game object. Adding one!"));
    EXPECT_NE(nullptr, go->QueryTransform());
}

TEST_F(GameObjectConsistencyTest, ComponentUnknownToItsGameObjectIsReattached)
{
    GameObject* go = MakeGameObject("Owner");
    RecordingComponent* component = MakeLooseComponent<RecordingComponent>();
    component->SetGameObjectInternal(go);
    // The component points at the game object, but the game object's list does not contain it.
    // Repair appends it after the transform, which gives index 1.
    component->CheckConsistency();
    EXPECT_EQ(1, ConsoleCapture::Count("CheckConsistency: GameObject does not reference component RecordingComponent. "
                                      "Fixing."));
    EXPECT_EQ(1, go->GetComponentIndex(component));
    // The log is cleared before the second pass. No new message then shows that the first repair
    // left a consistent state.
    ConsoleCapture::Clear();
    component->CheckConsistency();
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}
