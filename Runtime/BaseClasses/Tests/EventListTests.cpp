// Object event lists and the named-object base.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EventList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"

namespace
{
// One callback invocation: tag is the user-data pointer turned back into an int, and code is the
// event code.
struct Call
{
    int tag;
    int code;
};
std::vector<Call> gCalls;

// Logs the call and ignores the sender.
void Record(void* userData, Object*, int code)
{
    gCalls.push_back({int(reinterpret_cast<intptr_t>(userData)), code});
}

// Removes its own (callback, userData) entry from the sender while the sender is still walking its
// event list.
void RecordAndRemoveSelf(void* userData, Object* sender, int code)
{
    Record(userData, sender, code);
    sender->RemoveEventCallback(RecordAndRemoveSelf, userData);
}

// Packs a small int into the user-data pointer so entries can be told apart and matched on
// removal.
void* Tag(int tag)
{
    return reinterpret_cast<void*>(intptr_t(tag));
}

class EventListTest : public ObjectCoreTest
{
protected:
    // Each test starts with an empty log and a new TrackingObject that has no callbacks.
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        gCalls.clear();
        object = NewObjectFromCode<TrackingObject>();
    }
    std::vector<int> Tags()
    {
        std::vector<int> tags;
        for (const Call& c : gCalls)
            tags.push_back(c.tag);
        return tags;
    }
    TrackingObject* object = nullptr;
};

// A small named asset for the tests.
enum
{
    // Class ID 203 for the test asset, which is registered only inside the NamedObject test.
    CLASS_NamedTestAsset = 203
};
// A minimal concrete NamedObject subclass, used for the naming checks because NamedObject itself
// cannot be created.
class NamedTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(NamedTestAsset, NamedObject)
public:
    explicit NamedTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
};
IMPLEMENT_CLASS(NamedTestAsset)
} // namespace

TEST_F(EventListTest, CallbacksRunNewestFirstWithTheEventCode)
{
    object->AddEventCallback(Record, Tag(1));
    object->AddEventCallback(Record, Tag(2));
    object->AddEventCallback(Record, Tag(3));
    object->InvokeEvent(kBecameVisible);
    object->InvokeEvent(kAnimatorClearEvent);
    ASSERT_EQ(gCalls.size(), 6u);
    // New entries go to the head of the list, so each invoke walks 3, 2, 1. Two invokes give six
    // calls.
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2, 1, 3, 2, 1}));
    EXPECT_EQ(gCalls[0].code, int(kBecameVisible));
    EXPECT_EQ(gCalls[5].code, int(kAnimatorClearEvent));
}

TEST_F(EventListTest, ACallbackThatRemovesItselfDoesNotStopTheWalk)
{
    object->AddEventCallback(Record, Tag(1));
    object->AddEventCallback(RecordAndRemoveSelf, Tag(2));
    object->AddEventCallback(Record, Tag(3));
    // Entry 2 removes itself during the walk, and entry 1 after it still runs.
    object->InvokeEvent(kBecameInvisible);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(object->HasEventCallback(RecordAndRemoveSelf, Tag(2)));
    gCalls.clear();
    object->InvokeEvent(kBecameInvisible);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1}));
}

TEST_F(EventListTest, RemovalMatchesCallbackAndUserDataAndTakesTheNewestEntry)
{
    object->AddEventCallback(Record, Tag(1));
    object->AddEventCallback(Record, Tag(2));
    object->AddEventCallback(Record, Tag(1));
    // With three entries, the head is the last one added (Tag 1), and head->next->next is the
    // first one added (also Tag 1).
    ObjectEventEntry* newest = object->GetEventList();
    ObjectEventEntry* oldest = newest->next->next;

    // Removal takes only the first match from the head, which is the newest Tag 1 entry.
    object->RemoveEventCallback(Record, Tag(1));
    // The newer entry went; the older one with the same pair stays at the end of the list.
    EXPECT_EQ(object->GetEventList()->userData, Tag(2));
    EXPECT_EQ(object->GetEventList()->next, oldest);
    EXPECT_TRUE(object->HasEventCallback(Record, Tag(1)));

    object->RemoveEventCallback(Record, Tag(3));        // no such pair
    // Both the callback and the user data must match, so neither of these two calls removes
    // anything.
    object->RemoveEventCallback(RecordAndRemoveSelf, Tag(2)); // same data, other callback
    EXPECT_TRUE(object->HasEventCallback(Record, Tag(2)));
    object->InvokeEvent(0);
    // Event code 0 reaches the two remaining entries, newest first.
    EXPECT_EQ(Tags(), (std::vector<int>{2, 1}));
}

TEST_F(EventListTest, EntriesReturnToThePoolWhenRemovedOrWhenTheObjectIsDestroyed)
{
    EventManager& pool = GetEventManager();
    EXPECT_STREQ(pool.GetName(), "EventManager");
    const size_t before = pool.GetAllocatedCount();
    for (int i = 0; i < 500; ++i)
        object->AddEventCallback(Record, Tag(i));
    // Each added entry takes one allocation from the shared pool.
    EXPECT_EQ(pool.GetAllocatedCount(), before + 500);
    // The pool's bubble count is recorded here so the reuse check at the end can compare against
    // it.
    const size_t bubbles = pool.GetBubbleCount();
    object->RemoveEventCallback(Record, Tag(7));
    EXPECT_EQ(pool.GetAllocatedCount(), before + 499);

    // Destroying the object sends kWillDestroyEvent to each of its 499 entries and returns all of
    // them to the pool.
    DestroySingleObject(object);
    object = nullptr;
    EXPECT_EQ(pool.GetAllocatedCount(), before);
    // Every entry got the destroy event exactly once, newest first.
    ASSERT_EQ(gCalls.size(), 499u);
    // The newest entry is Tag 499: the loop added tags 0 to 499, and only tag 7 was removed.
    EXPECT_EQ(gCalls.front().tag, 499);
    EXPECT_EQ(gCalls.front().code, int(kWillDestroyEvent));

    // Freed entries are reused before the pool grows.
    TrackingObject* other = NewObjectFromCode<TrackingObject>();
    for (int i = 0; i < 499; ++i)
        other->AddEventCallback(Record, Tag(i));
    // Re-adding 499 entries reuses the freed slots, so the bubble count does not grow.
    EXPECT_EQ(pool.GetBubbleCount(), bubbles);
}

TEST_F(EventListTest, NamedObjectKeepsItsNameAndIsAnAbstractEditorExtension)
{
    const ClassRecord* record = Object::FindClassRecord(ClassID(NamedObject));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(Object::GetSuperClassID(ClassID(NamedObject)), ClassID(EditorExtension));
    // Creating an abstract class by its ID returns null.
    EXPECT_EQ(Object::CreateObjectOfClass(ClassID(NamedObject), 0, kMemBaseObjectId, kCreateDefault), nullptr);
    EXPECT_FALSE(Object::FindClassRecord(ClassID(EditorExtension))->isAbstract);

    // The test class must be registered before an object of it can be created.
    NamedTestAsset::RegisterClass();
    NamedTestAsset* asset = NewObjectFromCode<NamedTestAsset>();
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Rock");
    EXPECT_STREQ(asset->GetName(), "Rock");
    const char* storage = asset->GetName();
    asset->SetName("Rock");
    // Setting the same name again keeps the same storage pointer.
    EXPECT_EQ(asset->GetName(), storage) << "an unchanged name keeps its storage";
    asset->SetName(nullptr);
    // A null name reads back as the empty string.
    EXPECT_STREQ(asset->GetName(), "");
    EXPECT_TRUE(asset->IsDerivedFrom(ClassID(NamedObject)));
    EXPECT_FALSE(asset->IsPrefabAsset());
    // The display string is the name (empty here), a space, and then the qualified class name in
    // parentheses.
    EXPECT_EQ(Object::ToDisplayString(asset), " (CorvaneEngine.NamedTestAsset)");
}
