// Instance IDs, the instance-ID map, creation by class ID, lookup with loading, deletion and cached references.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/BaseClasses/EventList.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/BaseClasses/ScriptingObjectHooks.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Records what the object core asks of the persistent manager; "loads" the objects it was given.
class RecordingSource : public PersistentObjectSource
{
public:
    // Instance IDs passed to LoadFromFile, in call order.
    std::vector<int> loadRequests;
    // IDs passed to ReadObjectOnLoadingThread, kept apart so tests can tell the thread-safe path
    // from the main-thread load.
    std::vector<int> threadReadRequests;
    // Each DetachObjectFromFile call as a pair of instance ID and mode.
    std::vector<std::pair<int, int>> detached;
    std::vector<int> availabilityRequests;
    // Returned by both load calls whatever ID is asked for; it stays null unless a test sets it,
    // so by default every load fails.
    Object* objectToLoad = nullptr;

    Object* LoadFromFile(int instanceID) override
    {
        loadRequests.push_back(instanceID);
        return objectToLoad;
    }
    Object* ReadObjectOnLoadingThread(int instanceID) override
    {
        threadReadRequests.push_back(instanceID);
        return objectToLoad;
    }
    bool IsObjectAvailable(int instanceID) override
    {
        availabilityRequests.push_back(instanceID);
        // Only ID 4242 counts as available, so tests can tell an answer that came from this source
        // from one the object core gave itself.
        return instanceID == 4242;
    }
    void DetachObjectFromFile(int instanceID, int mode) override { detached.push_back({instanceID, mode}); }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) override
    {
        LocalSerializedObjectIdentifier id;
        id.localSerializedFileIndex = 1;
        // File index 1 and half the ID; LocalIdentifierInFileToInstanceID doubles it back, so even
        // IDs round-trip, for example 44 to 22 and back to 44.
        id.localIdentifierInFile = instanceID / 2;
        return id;
    }
    int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& id) override
    {
        return id.localIdentifierInFile * 2;
    }
};

TrackingObject* NewTracking()
{
    // Instance ID 0 asks CreateObjectOfClass to allocate a runtime ID.
    return static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(TrackingObject), 0, kMemBaseObjectId, kCreateDefault));
}

class ObjectTest : public ObjectCoreTest
{
};
} // namespace

TEST_F(ObjectTest, RuntimeInstanceIDsCountDownAndSkipPastTheStartupRange)
{
    struct Step
    {
        bool skipFirst;
        int expected;
    };
    // After SetUp the first runtime ID is -12, and each later one is 2 lower. A skip jumps a
    // counter that is still above the startup range to -10002; the second skip finds the counter
    // already at -10002, so the next ID is simply -10004.
    const Step steps[] = {
        {false, -12}, {false, -14}, {false, -16}, {true, -10002}, {true, -10004}, {false, -10006},
    };
    for (const Step& step : steps)
    {
        if (step.skipFirst)
            Object::SkipStartupInstanceIDs();
        TrackingObject* object = NewTracking();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), step.expected);
        EXPECT_EQ(Object::LookupObjectByInstanceID(step.expected), object);
    }
}

// 5000 creations use -12 down to -12 - 2*4999 = -10010, so the next ID is -10012, which is already
// past the range.
TEST_F(ObjectTest, SkipLeavesACounterAlreadyPastTheStartupRange)
{
    // Count the runtime range past -10000 by hand, then skip: the counter must not move back up.
    for (int i = 0; i < 5000; ++i)
        DestroySingleObject(NewTracking());
    TrackingObject* before = NewTracking();
    EXPECT_EQ(before->GetInstanceID(), -10012);
    Object::SkipStartupInstanceIDs();
    EXPECT_EQ(NewTracking()->GetInstanceID(), -10014);
}

TEST_F(ObjectTest, FlagWordHoldsLabelClassHideFlagsAndPersistence)
{
    TrackingObject* object = static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(DerivedTrackingObject), 0, kMemManagerId, kCreateDefault));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMemoryLabel(), kMemManagerId);
    EXPECT_EQ(object->GetClassID(), int(ClassID(DerivedTrackingObject)));
    EXPECT_EQ(object->GetClassName(), "DerivedTrackingObject");
    EXPECT_TRUE(object->IsDerivedFrom(ClassID(TrackingObject)));
    EXPECT_TRUE(object->IsDerivedFrom(ClassID(EditorExtension)));
    // The derived class descends through TrackingObject to EditorExtension, so NamedObject is not
    // among its bases.
    EXPECT_FALSE(object->IsDerivedFrom(ClassID(NamedObject)));

    object->SetHideFlags(13);
    object->SetIsPersistent(true);
    EXPECT_EQ(object->GetHideFlags(), 13);
    EXPECT_TRUE(object->IsPersistent());
    // Only the low four bits are hide flags; neighbours stay intact.
    object->SetHideFlags(0x1F);
    // 0x1F masked to its low four bits leaves 0xF.
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetMemoryLabel(), kMemManagerId);
    EXPECT_EQ(object->GetClassID(), int(ClassID(DerivedTrackingObject)));
    object->SetIsPersistent(false);
    EXPECT_FALSE(object->IsPersistent());
}

TEST_F(ObjectTest, CreateObjectOfClassRefusesAbstractAndUnknownClassesWithoutConsumingAnID)
{
    // Abstract classes, IDs with no registered class, and 9999 all return null.
    const int refused[] = {ClassID(Behaviour), ClassID(NamedObject), 7, ClassID(Object), ClassID(GameObject), 9999};
    for (int classID : refused)
    {
        SCOPED_TRACE(classID);
        EXPECT_EQ(Object::CreateObjectOfClass(classID, 0, kMemBaseObjectId, kCreateDefault), nullptr);
    }
    // -12 is the first ID handed out after SetUp, so getting it here shows that none of the
    // refused creations used up an ID.
    EXPECT_EQ(NewTracking()->GetInstanceID(), -12);
}

TEST_F(ObjectTest, CreateObjectOfClassWithAGivenIDRegistersByCreationMode)
{
    struct Case
    {
        CreationMode mode;
        int instanceID;
        bool entered;
    };
    // Default and no-lock creation enter the given ID into the map; creation from another thread
    // leaves that to the caller, which must register under the creation lock.
    const Case cases[] = {
        {kCreateDefault, 20, true},
        {kCreateNoLock, 22, true},
        {kCreateFromOtherThread, 24, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instanceID);
        Object* object = Object::CreateObjectOfClass(ClassID(TrackingObject), c.instanceID, kMemBaseObjectId,
                                                     c.mode);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), c.instanceID);
        EXPECT_EQ(object->GetClassID(), int(ClassID(TrackingObject)));
        EXPECT_EQ(Object::LookupObjectByInstanceID(c.instanceID), c.entered ? object : nullptr);
        if (!c.entered)
        {
            LockObjectCreation();
            Object::RegisterInstanceIDOfLoadedObject(object);
            UnlockObjectCreation();
            EXPECT_EQ(Object::LookupObjectByInstanceID(c.instanceID), object);
        }
    }
    // Runtime IDs are untouched by objects that came with their own.
    EXPECT_EQ(NewTracking()->GetInstanceID(), -12);
    // Created, not awake: the caller resets or reads it.
    for (const TrackingEvent& e : TrackingLog())
        EXPECT_NE(e.what, "awake");
}

TEST_F(ObjectTest, InsertingAnIDThatIsAlreadyMappedKeepsTheFirstObject)
{
    // NewStandIn maps ID 40 to the first object.
    StandInObject* first = NewStandIn(ClassID(TrackingObject), 40);
    StandInObject* second = NewWithObjectLabel<StandInObject>(kMemBaseObjectId, kMemBaseObjectId,
                                                              int(ClassID(TrackingObject)));
    second->AssignInstanceID(40);
    // The second insertion under the same key is ignored, so the map keeps pointing at the first
    // object.
    Object::InsertInstanceID(second);
    EXPECT_EQ(Object::LookupObjectByInstanceID(40), first);

    // Destroying the second must not take the first's entry with it.
    DestroySingleObject(second);
    EXPECT_EQ(Object::LookupObjectByInstanceID(40), first);
}

TEST_F(ObjectTest, InvalidInstanceIDsAreNeverEnteredIntoTheMap)
{
    // 0 names nothing; -1 and -2 are the map's empty and deleted keys; odd IDs never name an object.
    const int invalid[] = {0, -1, -2, 3, -7};
    for (int id : invalid)
    {
        SCOPED_TRACE(id);
        ConsoleCapture::Clear();
        StandInObject* object = NewWithObjectLabel<StandInObject>(kMemBaseObjectId, kMemBaseObjectId,
                                                                  int(ClassID(TrackingObject)));
        object->AssignInstanceID(id);
        Object::InsertInstanceID(object);
        // Each rejected insert logs a message with the ID, and the map stays empty, since counting
        // every object derived from Object gives 0.
        EXPECT_TRUE(ConsoleCapture::Contains(FormatString("invalid instance ID %d", id)));
        EXPECT_EQ(Object::FindObjectsOfDerivedClass(ClassID(Object), nullptr, false), 0);
        // The object was never mapped, so its memory is freed directly instead of going through
        // the destroy path.
        DeleteObjectMemory(object);
    }
    // The table still works.
    TrackingObject* object = NewTracking();
    EXPECT_EQ(Object::LookupObjectByInstanceID(object->GetInstanceID()), object);
}

TEST_F(ObjectTest, InstanceIDToObjectLoadsOnlyPositiveUnmappedIDs)
{
    RecordingSource source;
    SetPersistentObjectSource(&source);
    TrackingObject* live = NewTracking();

    // ID 0 resolves to null without asking the source.
    EXPECT_EQ(InstanceIDToObject(0), nullptr);
    EXPECT_EQ(InstanceIDToObject(live->GetInstanceID()), live);
    // A negative ID that is not in the map yields null and is not loaded, because runtime IDs
    // cannot come from a file.
    EXPECT_EQ(InstanceIDToObject(-5000), nullptr);
    EXPECT_EQ(LoadObjectFromPersistentManager(-12), nullptr);
    EXPECT_TRUE(source.loadRequests.empty());

    source.objectToLoad = live;
    // Only a positive ID missing from the map reaches LoadFromFile, and the object the source
    // returns is passed back.
    EXPECT_EQ(InstanceIDToObject(1234), live);
    EXPECT_EQ(source.loadRequests, std::vector<int>{1234});

    // A mapped ID counts as loaded without asking the source, and a negative unmapped ID counts as
    // not loadable without asking it either. That is why only 4242 and 4244 appear in
    // availabilityRequests.
    EXPECT_TRUE(IsInstanceIDLoadedOrLoadable(live->GetInstanceID()));
    EXPECT_TRUE(IsInstanceIDLoadedOrLoadable(4242));
    EXPECT_FALSE(IsInstanceIDLoadedOrLoadable(4244));
    EXPECT_FALSE(IsInstanceIDLoadedOrLoadable(-4242));
    EXPECT_EQ(source.availabilityRequests, (std::vector<int>{4242, 4244}));
}

TEST_F(ObjectTest, ADestroyedObjectsIDNeverResolvesAgain)
{
    RecordingSource source;
    SetPersistentObjectSource(&source);
    TrackingObject* object = NewTracking();
    const int id = object->GetInstanceID();
    // The reference stores the ID, so after destruction it goes through the same lookup that now
    // fails.
    PPtr<TrackingObject> reference(object);
    DestroySingleObject(object);

    EXPECT_EQ(Object::LookupObjectByInstanceID(id), nullptr);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(reference.Dereference(), nullptr);
    EXPECT_TRUE(source.loadRequests.empty()) << "runtime IDs are never loaded";

    // IDs are not reused while the process runs.
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(NewTracking()->GetInstanceID(), id);
    EXPECT_EQ(reference.Dereference(), nullptr);
}

TEST_F(ObjectTest, DestroySingleObjectRunsDestroyEventBeforeLeavingTheMapAndDetachesPersistentObjects)
{
    RecordingSource source;
    SetPersistentObjectSource(&source);
    StandInObject* object = NewStandIn(ClassID(TrackingObject), 60);
    object->SetIsPersistent(true);

    struct Seen
    {
        int code = -1;
        Object* mapped = nullptr;
    } seen;
    // The callback records the event code and whether the sender can still be looked up at the
    // moment the event fires.
    object->AddEventCallback(
        [](void* userData, Object* sender, int code) {
            Seen* s = static_cast<Seen*>(userData);
            s->code = code;
            s->mapped = Object::LookupObjectByInstanceID(sender->GetInstanceID());
        },
        &seen);
    // Taken after the callback is added, so the drop by one below shows that destruction frees the
    // object's event entry.
    const size_t entriesBefore = GetEventManager().GetAllocatedCount();

    DestroySingleObject(object);
    EXPECT_EQ(seen.code, kWillDestroyEvent);
    // The will-destroy event fires while the object is still mapped; it leaves the map only
    // afterwards.
    EXPECT_EQ(seen.mapped, object);
    EXPECT_EQ(Object::LookupObjectByInstanceID(60), nullptr);
    // Only persistent objects are detached from their file; this one was marked persistent above
    // and is detached with mode 1.
    EXPECT_EQ(source.detached, (std::vector<std::pair<int, int>>{{60, 1}}));
    EXPECT_EQ(GetEventManager().GetAllocatedCount(), entriesBefore - 1);

    // A null destroy does nothing, so the detach count stays at one.
    DestroySingleObject(nullptr);
    EXPECT_EQ(source.detached.size(), 1u);
}

TEST_F(ObjectTest, NewObjectFromCodeResetsThenAwakesWithTheGivenMode)
{
    TrackingObject* object = NewObjectFromCode<TrackingObject>(kAwakeCreatedByCode);
    ASSERT_NE(object, nullptr);
    const int id = object->GetInstanceID();
    EXPECT_EQ(id, -12);
    // NewObjectFromCode produces exactly two events: a reset followed by an awake with the
    // requested mode.
    ASSERT_EQ(TrackingLog().size(), 2u);
    EXPECT_EQ(TrackingLog()[0].what, "reset");
    EXPECT_EQ(TrackingLog()[0].instanceID, id);
    EXPECT_EQ(TrackingLog()[1].what, "awake");
    EXPECT_EQ(TrackingLog()[1].mode, int(kAwakeCreatedByCode));
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObjectId);
}

TEST_F(ObjectTest, ManyDestroyedObjectsLeaveTheRestFindableAndTheTableAtLeast32Buckets)
{
    EXPECT_EQ(GetInstanceIDMap()->bucket_count(), size_t(kInstanceIDMapStartingBuckets));
    std::vector<TrackingObject*> objects;
    // 3000 live objects grow the table beyond its starting bucket count.
    for (int i = 0; i < 3000; ++i)
        objects.push_back(NewTracking());
    // Destroy all but every hundredth, then insert once to let the table shrink.
    std::vector<TrackingObject*> kept;
    // Keeps indices 0, 100, …, 2900 (30 objects) and destroys the other 2970.
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (i % 100 == 0)
            kept.push_back(objects[i]);
        else
            DestroySingleObject(objects[i]);
    }
    // Erasing alone does not resize; the shrink happens on this next insertion.
    TrackingObject* late = NewTracking();
    kept.push_back(late);

    const size_t buckets = GetInstanceIDMap()->bucket_count();
    EXPECT_GE(buckets, 32u);
    EXPECT_LT(buckets, size_t(kInstanceIDMapStartingBuckets)) << "the table shrinks after erasures";
    EXPECT_EQ(buckets & (buckets - 1), 0u) << "bucket counts are powers of two";
    for (TrackingObject* object : kept)
        EXPECT_EQ(Object::LookupObjectByInstanceID(object->GetInstanceID()), object);

    for (TrackingObject* object : kept)
        DestroySingleObject(object);
    NewTracking();
    // With every object gone, one insertion shrinks the table to its floor of 32 buckets.
    EXPECT_EQ(GetInstanceIDMap()->bucket_count(), 32u);
}

TEST_F(ObjectTest, FindObjectsOfDerivedClassFiltersByDerivationAndSortsByID)
{
    std::vector<Object*> made;
    // Resulting IDs: 8 (given), -12 and -14 (runtime, in creation order), 2 and 30 (given).
    // Sorted, that is -14, -12, 2, 8, 30.
    made.push_back(NewStandIn(ClassID(TrackingObject), 8));
    made.push_back(NewTracking());
    made.push_back(Object::CreateObjectOfClass(ClassID(DerivedTrackingObject), 0, kMemBaseObjectId,
                                               kCreateDefault));
    made.push_back(NewStandIn(ClassID(Texture2D), 2));
    made.push_back(NewStandIn(ClassID(Transform), 30));

    std::vector<Object*> all;
    EXPECT_EQ(Object::FindObjectsOfDerivedClass(ClassID(Object), &all, true), 5);
    std::vector<int> ids;
    for (Object* o : all)
        ids.push_back(o->GetInstanceID());
    EXPECT_EQ(ids, (std::vector<int>{-14, -12, 2, 8, 30}));

    struct Case
    {
        int classID;
        std::vector<int> expected;
    };
    // Filtering uses each object's reported class ID, so the StandInObject with ID 8 counts as a
    // TrackingObject, Texture2D falls under NamedObject and Transform under Component.
    const Case cases[] = {
        {ClassID(TrackingObject), {-14, -12, 8}},
        {ClassID(DerivedTrackingObject), {-14}},
        {ClassID(NamedObject), {2}},
        {ClassID(Component), {30}},
        {ClassID(EditorExtension), {-14, -12, 2, 8, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        std::vector<int> found;
        EXPECT_EQ(Object::FindInstanceIDsOfDerivedClass(c.classID, &found, true), int(c.expected.size()));
        EXPECT_EQ(found, c.expected);
        // With a null output vector the call still returns the count.
        EXPECT_EQ(Object::FindInstanceIDsOfDerivedClass(c.classID, nullptr, true), int(c.expected.size()));
    }

    // Unsorted: the same set in bucket order.
    std::vector<int> unsorted;
    Object::FindInstanceIDsOfDerivedClass(ClassID(Object), &unsorted, false);
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, ids);
}

TEST_F(ObjectTest, RemoveLoadedInstanceIDsKeepsOnlyTheIDsThatStillNeedLoading)
{
    NewStandIn(ClassID(TrackingObject), 10);
    TrackingObject* runtime = NewTracking();
    // IDs that are already mapped (10 and the runtime ID) become 0; unmapped IDs 12 and 14 are
    // kept, and the existing 0 stays 0.
    int ids[] = {10, 12, runtime->GetInstanceID(), 0, 14};
    RemoveLoadedInstanceIDs(ids, 5);
    EXPECT_EQ(std::vector<int>(ids, ids + 5), (std::vector<int>{0, 12, 0, 0, 14}));
}

TEST_F(ObjectTest, ThreadSafeLookupReadsOnTheLoadingThreadOnlyForMissingFileObjects)
{
    RecordingSource source;
    SetPersistentObjectSource(&source);
    TrackingObject* live = NewTracking();
    source.objectToLoad = live;

    Object* foundLive = nullptr;
    // Starts as a non-null value, so a null afterwards proves the lookup actually wrote it.
    Object* foundMissingRuntime = live;
    Object* foundMissingFile = nullptr;
    std::thread loader([&] {
        foundLive = Object::LookupObjectByInstanceIDThreadSafe(live->GetInstanceID());
        foundMissingRuntime = Object::LookupObjectByInstanceIDThreadSafe(-500);
        // A positive unmapped ID read on the loading thread goes to ReadObjectOnLoadingThread and
        // never to LoadFromFile.
        foundMissingFile = Object::LookupObjectByInstanceIDThreadSafe(500);
    });
    loader.join();
    EXPECT_EQ(foundLive, live);
    EXPECT_EQ(foundMissingRuntime, nullptr);
    EXPECT_EQ(foundMissingFile, live);
    EXPECT_EQ(source.threadReadRequests, std::vector<int>{500});
    EXPECT_TRUE(source.loadRequests.empty());
}

TEST_F(ObjectTest, FileIdentityGoesThroughThePersistentManager)
{
    LocalSerializedObjectIdentifier id;
    // With no source set, both parts of the file identity come back as 0.
    InstanceIDToFileAndLocalID(44, id);
    EXPECT_EQ(id.localSerializedFileIndex, 0);
    EXPECT_EQ(id.localIdentifierInFile, 0);
    // Starts as -1, so the check below shows that the conversion wrote 0.
    int instanceID = -1;
    FileAndLocalIDToInstanceID(id, instanceID);
    EXPECT_EQ(instanceID, 0);

    RecordingSource source;
    SetPersistentObjectSource(&source);
    // With the source set, 44 maps to file 1 and local ID 22, and the reverse conversion gives
    // back 44.
    InstanceIDToFileAndLocalID(44, id);
    EXPECT_EQ(id.localSerializedFileIndex, 1);
    EXPECT_EQ(id.localIdentifierInFile, 22);
    FileAndLocalIDToInstanceID(id, instanceID);
    EXPECT_EQ(instanceID, 44);
}

TEST_F(ObjectTest, CachedReferenceResolvesOnceAndThenHoldsThePointer)
{
    TrackingObject* object = NewTracking();
    const int id = object->GetInstanceID();

    CachedPtr<TrackingObject> empty;
    empty.SetInstanceID(0); // the word 1
    EXPECT_EQ(empty.GetRawWord(), 1u);
    EXPECT_EQ(empty.Get(), nullptr);

    CachedPtr<TrackingObject> ref;
    ref.SetInstanceID(id);
    // Setting an ID only stores it; the lookup happens on the first Get, after which the word
    // holds the object pointer itself.
    EXPECT_FALSE(ref.IsResolved());
    EXPECT_EQ(ref.GetInstanceID(), id);
    EXPECT_EQ(ref.Get(), object);
    EXPECT_TRUE(ref.IsResolved());
    EXPECT_EQ(ref.GetRawWord(), reinterpret_cast<uintptr_t>(object));
    // Once the word holds a pointer, the ID is read from the object, so it still matches.
    EXPECT_EQ(ref.GetInstanceID(), id);

    // Positive IDs (file objects) survive the round trip through the word as well.
    CachedPtr<TrackingObject> fileRef;
    fileRef.SetInstanceID(123456);
    EXPECT_EQ(fileRef.GetInstanceID(), 123456);
}

TEST_F(ObjectTest, ReferencesToAnObjectOfAnotherClassResolveToNull)
{
    // A reference read from a file may name an object of the wrong class; it must not be handed out as that class.
    StandInObject* texture = NewStandIn(ClassID(Texture2D), 70);
    TrackingObject* derived = static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(DerivedTrackingObject), 0, kMemBaseObjectId, kCreateDefault));

    // The object with ID 70 reports Texture2D, so a TrackingObject reference to it yields null.
    // References typed as Object or EditorExtension accept it, because the class is derived from
    // both.
    EXPECT_EQ(PPtr<TrackingObject>::FromInstanceID(70).Dereference(), nullptr);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(70).Dereference(), texture);
    EXPECT_EQ(PPtr<EditorExtension>::FromInstanceID(70).Dereference(), texture);
    EXPECT_EQ(PPtr<TrackingObject>(derived).Dereference(), derived);
    EXPECT_EQ(PPtr<DerivedTrackingObject>::FromInstanceID(derived->GetInstanceID()).Dereference(),
              static_cast<Object*>(derived));

    CachedPtr<TrackingObject> cached;
    cached.SetInstanceID(70);
    // CachedPtr checks the class the same way and does not hold on to a mismatched object.
    EXPECT_EQ(cached.Get(), nullptr);
    EXPECT_STREQ(PPtr<TrackingObject>::GetTypeString(), "PPtr<TrackingObject>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
}

namespace
{
struct FakeScripting
{
    std::vector<std::string> calls;
} gFakeScripting;

uint32_t FakeHandleNew(MonoObject*, bool pinned)
{
    gFakeScripting.calls.push_back(pinned ? "new pinned" : "new");
    // Always returns handle 77, so the release can be checked for as "free 77".
    return 77;
}
void FakeHandleFree(uint32_t handle)
{
    gFakeScripting.calls.push_back("free " + std::to_string(handle));
}
void FakeSetCachedPtr(MonoObject*, Object* native)
{
    gFakeScripting.calls.push_back(native ? "set" : "clear");
}
} // namespace

TEST_F(ObjectTest, ManagedWrapperIsPinnedWhileBoundAndReleasedOnUnbindOrDestruction)
{
    ScriptingObjectHooks hooks;
    hooks.gcHandleNew = FakeHandleNew;
    hooks.gcHandleFree = FakeHandleFree;
    hooks.setCachedPtr = FakeSetCachedPtr;
    SetScriptingObjectHooks(hooks);
    gFakeScripting.calls.clear();

    // The fake hooks only record calls and never read the wrapper, so any address will do.
    MonoObject* wrapper = reinterpret_cast<MonoObject*>(uintptr_t(0x1000));
    TrackingObject* object = NewTracking();
    object->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(object->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(object->GetGCHandle(), 77u);
    object->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetGCHandle(), 0u);
    object->SetCachedScriptingObject(nullptr); // nothing bound: nothing to release
    // Binding pins a new handle. Unbinding clears the native pointer cached on the wrapper and
    // then frees the handle.
    EXPECT_EQ(gFakeScripting.calls, (std::vector<std::string>{"new pinned", "clear", "free 77"}));

    gFakeScripting.calls.clear();
    object->SetCachedScriptingObject(wrapper);
    DestroySingleObject(object);
    // Destroying a bound object releases its wrapper in the same order as unbinding does.
    EXPECT_EQ(gFakeScripting.calls, (std::vector<std::string>{"new pinned", "clear", "free 77"}));
    // Restores default hooks, so later tests do not call these fakes.
    SetScriptingObjectHooks(ScriptingObjectHooks());
}

TEST_F(ObjectTest, DisplayStringNamesTheObjectAndItsManagedType)
{
    TrackingObject* object = NewTracking();
    object->SetName("Crate");
    EXPECT_EQ(Object::ToDisplayString(nullptr), "null");
    EXPECT_EQ(Object::ToDisplayString(object), "Crate (CorvaneEngine.TrackingObject)");
    // A display type function replaces the default managed type name; passing nullptr below
    // restores the default.
    Object::SetDisplayTypeNameFunction([](const Object*) { return std::string("Game.CrateScript"); });
    EXPECT_EQ(Object::ToDisplayString(object), "Crate (Game.CrateScript)");
    Object::SetDisplayTypeNameFunction(nullptr);
}

TEST_F(ObjectTest, ImmediateDestructionFlagIsAPlainSwitch)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(ObjectTest, ObjectCreationLockIsRecursiveAndExcludesOtherThreads)
{
    LockObjectCreation();
    // Taken twice on the same thread without blocking, which shows that the lock is recursive.
    LockObjectCreation();
    // A creation on another thread waits until both holdings are released.
    std::atomic<int> created{0};
    std::thread other([&] {
        NewTracking();
        created = 1;
    });
    // The 20 ms sleeps give the other thread time to try to create; created still being 0 means it
    // is blocked, even after one of the two locks is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(created.load(), 0);
    UnlockObjectCreation();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(created.load(), 0);
    UnlockObjectCreation();
    other.join();
    EXPECT_EQ(created.load(), 1);
}

TEST(InstanceIDHash, MatchesTheIntegerHashOnKnownKeys)
{
    struct Case
    {
        int32_t key;
        uint32_t hash;
    };
    const Case cases[] = {
        {0, 0x6b4ed927u},      {2, 0xe267b84cu},      {-12, 0x8a5e3b9bu},
        {10002, 0x3ebe7d8bu},  {-10002, 0xcbd28c1fu}, {0x7ffffffe, 0x034e4791u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceIDHash(uint32_t(c.key)), c.hash) << c.key;
}

TEST_F(ObjectTest, CreationAndDestructionFromTwoThreadsKeepIDsUniqueAndTheMapConsistent)
{
    // Both threads go through the locked paths only (a loading thread's creation, the destroy operation).
    constexpr int kPerThread = 2000;
    std::vector<int> idsA, idsB;
    // The lambda captures nothing; kPerThread is a constexpr, so it can be used without a capture.
    auto work = [](std::vector<int>& ids) {
        for (int i = 0; i < kPerThread; ++i)
        {
            Object* object = Object::CreateObjectOfClass(ClassID(TrackingObject), 0, kMemBaseObjectId,
                                                         kCreateFromOtherThread);
            ids.push_back(object->GetInstanceID());
            // Even indices are destroyed, leaving 1000 objects per thread and 2000 in all, at each
            // thread's odd indices.
            if (i % 2 == 0)
                DestroySingleObject(object);
        }
    };
    std::thread other(work, std::ref(idsB));
    work(idsA);
    other.join();

    std::vector<int> all = idsA;
    all.insert(all.end(), idsB.begin(), idsB.end());
    std::sort(all.begin(), all.end());
    // After sorting, any ID handed out twice would sit next to its copy, which adjacent_find would
    // detect.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an instance ID was handed out twice";
    EXPECT_EQ(Object::FindObjectsOfDerivedClass(ClassID(TrackingObject), nullptr, false), kPerThread);
    for (const std::vector<int>* ids : {&idsA, &idsB})
    {
        for (size_t i = 0; i < ids->size(); ++i)
        {
            Object* found = Object::LookupObjectByInstanceID((*ids)[i]);
            // Every ID at an odd index must still resolve and every ID at an even index must not,
            // which shows the two threads kept the map consistent.
            EXPECT_EQ(found != nullptr, i % 2 == 1);
        }
    }
}
