// The persistent manager: paths and slots, loading by instance ID with references across files, unloading,
// reloading, detaching, and loading on a second thread with integration on the main thread.
#include <atomic>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/SerializedFile/SerializedFile.h"

namespace
{
// Turns a path and path ID into an instance ID, then asks for the object by that ID, which reads
// it from the file when it is not yet loaded. The cast assumes the record holds a
// PersistTestAsset, which holds for every file these tests write.
PersistTestAsset* LoadAsset(const std::string& path, int pathID)
{
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID);
    return static_cast<PersistTestAsset*>(InstanceIDToObject(id));
}

// Adds one fixed pair of files to the shared fixture, so each test can start from the same
// two-file layout.
class PersistentManagerTest : public PersistenceTest
{
protected:
    // "level" holds objects 1-3; 2 refers to 1, 3 to "sharedassets0.assets" object 5 through the second external.
    void WriteLevelAndShared()
    {
        // Spec {2, "two", 20, 0, 1} points at object 1 of the same file, and {3, "three", 30, 2,
        // 5} uses fileID 2, which is externals[1]. "other.assets" is never written: it only fills
        // the first slot, so a right answer shows the index is taken by position.
        ASSERT_TRUE(WriteTestFile(Path("level"),
                                  {{1, "one", 10}, {2, "two", 20, 0, 1}, {3, "three", 30, 2, 5}},
                                  {"other.assets", "sharedassets0.assets"}));
        // Object 7 is not referenced from "level". Later tests use it to load something the
        // level's loads never touched.
        ASSERT_TRUE(WriteTestFile(Path("sharedassets0.assets"), {{5, "shared", 50}, {7, "seven", 70}}));
    }
};
} // namespace

TEST_F(PersistentManagerTest, LoadsObjectsByInstanceIDAndResolvesReferencesAcrossFiles)
{
    // No file is opened here. The manager opens files only when an object in them is first asked
    // for.
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    // File instance IDs count up from 2 in steps of 2, in the order objects are first named.
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndFileID("level", 3));

    // Loading object 3 reads only that record. Its reference becomes an instance ID and does not
    // load the shared file.
    PersistTestAsset* three = LoadAsset("level", 3);
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(std::string("three"), three->GetName());
    EXPECT_TRUE(three->IsPersistent());
    EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile}), three->awakeModes);
    // m_FileID 2 names the second external record: the shared file, whatever other files were mentioned before.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("SHAREDASSETS0.assets", 5), three->m_Ref.GetInstanceID());
    // Dereferencing is what opens "sharedassets0.assets" and reads object 5, on demand.
    PersistTestAsset* shared = static_cast<PersistTestAsset*>(three->m_Ref.Dereference());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(50, shared->m_Value);

    PersistTestAsset* two = LoadAsset("level", 2);
    ASSERT_NE(nullptr, two);
    // A same-file reference (fileID 0, path ID 1) maps to the same instance ID the manager gives
    // "level" object 1 by name.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("level", 1), two->m_Ref.GetInstanceID());
    EXPECT_EQ(10, static_cast<PersistTestAsset*>(two->m_Ref.Dereference())->m_Value);

    // Records that are absent and files that are missing give nothing.
    EXPECT_EQ(nullptr, LoadAsset("level", 99));
    // A missing file yields null, like an absent record.
    EXPECT_EQ(nullptr, LoadAsset("missing.assets", 1));
    // Neither the absent record nor the missing file logs anything.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(PersistentManagerTest, PathsIgnoreLetterCaseAndRemapsKeepTheFirstTarget)
{
    ASSERT_TRUE(WriteTestFile(Path("real.assets"), {{1, "real", 1}}));
    ASSERT_TRUE(WriteTestFile(Path("other.assets"), {{1, "other", 2}}));
    PersistentManager& manager = GetPersistentManager();

    // The first spelling is the one opened (the file system may care about case); later spellings find its slot.
    SerializedFile* file = manager.GetSerializedFile(Path("real.assets"));
    ASSERT_NE(nullptr, file);
    // A different spelling of the path returns the same SerializedFile pointer, not a second open
    // of the file.
    EXPECT_EQ(file, manager.GetSerializedFile(Path("Real.Assets")));
    EXPECT_EQ(manager.InsertPathName(Path("REAL.ASSETS"), false), manager.InsertPathName(Path("real.assets"), false));
    // The slot keeps the spelling it was first given, whatever spelling is used to find it.
    EXPECT_EQ(Path("real.assets"), manager.PathIndexToPathName(manager.InsertPathName(Path("REAL.assets"), false)));
    EXPECT_EQ(-1, manager.InsertPathName("never mentioned", false));

    // A remap sends every later use of the virtual path to the real file's slot.
    manager.SetPathRemap("library/virtual", Path("real.assets"));
    manager.SetPathRemap("Library/Virtual", Path("other.assets")); // kept: an entry exists
    // Remap keys are matched without regard to letter case, like path slots.
    EXPECT_EQ(Path("real.assets"), manager.GetPathRemap("LIBRARY/virtual"));
    // Loading through the virtual path reads real.assets (value 1), not other.assets (value 2).
    EXPECT_EQ(1, LoadAsset("library/virtual", 1)->m_Value);
    // An empty target removes the entry. After that the lookup gives an empty string.
    manager.SetPathRemap("library/VIRTUAL", "");
    EXPECT_EQ("", manager.GetPathRemap("library/virtual"));
}

TEST_F(PersistentManagerTest, UnloadingClosesDiskFilesAndKeepsMemoryStreams)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    // Object 1 has no reference, so only "level" is open at this point.
    ASSERT_NE(nullptr, LoadAsset("level", 1));
    std::vector<uint8_t> bytes = ReadWholeFile(Path("sharedassets0.assets"));
    uint8_t* blocks[1] = {bytes.data()};
    // Opens the shared file's bytes as a memory stream under a path that exists nowhere on disk:
    // one block, starting at offset 0, for the whole size.
    ASSERT_TRUE(manager.LoadExternalStream("archive/shared", blocks, 0, bytes.size()));
    EXPECT_TRUE(manager.IsMemoryStreamLoaded("archive/shared"));
    // A second open of the same stream path is refused rather than replacing the first.
    EXPECT_FALSE(manager.LoadExternalStream("archive/shared", blocks, 0, bytes.size())); // already open

    ConsoleCapture::Clear();
    // The message counts 1 file unloaded and 1 still loaded: the disk file "level" closed and the
    // memory stream stayed.
    manager.UnloadUnusedSerializedFiles();
    ASSERT_EQ(1u, ConsoleCapture::Messages().size());
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n",
              ConsoleCapture::Messages()[0].text);
    EXPECT_FALSE(manager.IsStreamLoaded("level"));
    EXPECT_TRUE(manager.IsStreamLoaded("archive/shared"));
    // Objects already read stay; the next load reopens the file.
    EXPECT_NE(nullptr, Object::LookupObjectByInstanceID(manager.GetInstanceIDFromPathAndFileID("level", 1)));
    // Asking for an unread object reopens "level" from disk.
    EXPECT_EQ(20, LoadAsset("level", 2)->m_Value);
    EXPECT_TRUE(manager.IsStreamLoaded("level"));
    // Object 7 is read from the memory stream's bytes, which stayed open through the unload.
    EXPECT_EQ(70, LoadAsset("archive/shared", 7)->m_Value);

    // Unloading a path that was never opened neither fails nor logs.
    manager.UnloadStream("never opened"); // nothing happens
    manager.UnloadStream("archive/shared");
    EXPECT_FALSE(manager.IsStreamLoaded("archive/shared"));
    EXPECT_FALSE(manager.IsMemoryStreamLoaded("archive/shared"));
    EXPECT_EQ(1, manager.GetOpenFileCount());
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredData)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    PersistTestAsset* one = LoadAsset("level", 1);
    ASSERT_NE(nullptr, one);
    one->m_Value = 999;
    EXPECT_TRUE(manager.ReloadFromDisk(one));
    EXPECT_EQ(10, one->m_Value);
    EXPECT_EQ(one, LoadAsset("level", 1)); // the same object, not a new one
    EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile, kAwakeLoadedFromFile}), one->awakeModes);

    // An object made from code has no file record, so reload fails and logs.
    PersistTestAsset* runtime = NewObjectFromCode<PersistTestAsset>();
    EXPECT_FALSE(manager.ReloadFromDisk(runtime));
    EXPECT_EQ(1, ConsoleCapture::Count("Trying to reload asset from disk that is not stored on disk"));
}

TEST_F(PersistentManagerTest, ReloadOfAnObjectWhoseFileVanishedIsReported)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    PersistTestAsset* one = LoadAsset("level", 1);
    ASSERT_NE(nullptr, one);
    // Closes "level" so that the reload below has to reopen it from disk.
    manager.UnloadUnusedSerializedFiles();
    // With the file deleted, that reopen fails.
    std::remove(Path("level").c_str());
    ConsoleCapture::Clear();
    one->m_Value = 5;
    EXPECT_FALSE(manager.ReloadFromDisk(one));
    EXPECT_EQ(1, ConsoleCapture::Count("Trying to reload asset but can't find object on disk"));
    // The failed reload leaves the object's in-memory value as it was.
    EXPECT_EQ(5, one->m_Value);
}

TEST_F(PersistentManagerTest, DetachingForgetsTheFileIdentity)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    PersistTestAsset* one = LoadAsset("level", 1);
    const int id = one->GetInstanceID();
    // Availability is asked of the file record: path ID 2 exists in "level", and 42 does not.
    EXPECT_TRUE(manager.IsObjectAvailable(manager.GetInstanceIDFromPathAndFileID("level", 2)));
    EXPECT_FALSE(manager.IsObjectAvailable(manager.GetInstanceIDFromPathAndFileID("level", 42)));

    DestroySingleObject(one); // detaches with mode 1: the record is marked destroyed in the open file
    // The remapper drops the ID together with the object.
    EXPECT_FALSE(manager.GetRemapper().IsInstanceIDKnown(id));
    EXPECT_FALSE(manager.GetSerializedFile("level")->IsAvailable(1));
    // Named again, the object gets a new, higher ID, and its record stays destroyed while the file is open.
    const int again = manager.GetInstanceIDFromPathAndFileID("level", 1);
    // The old ID is not reused. Naming the record again hands out a fresh, larger ID.
    EXPECT_GT(again, id);
    EXPECT_FALSE(manager.IsObjectAvailable(again));
    EXPECT_EQ(nullptr, InstanceIDToObject(again));

    // A loaded object that does not belong to a file is left alone.
    PersistTestAsset* runtime = NewObjectFromCode<PersistTestAsset>();
    // An ID with no file mapping is skipped, and the object stays in the lookup table.
    manager.DetachObjectFromFile(runtime->GetInstanceID(), 1);
    EXPECT_EQ(runtime, Object::LookupObjectByInstanceID(runtime->GetInstanceID()));
}

TEST_F(PersistentManagerTest, ReferencesOutsideAFileReadResolveToNothing)
{
    // No file is being read: the active-file stack is empty and must not be read from.
    PersistentManager& manager = GetPersistentManager();
    // Local file index 1 with path ID 5 would name an external of the file being read. With none
    // being read, the result is 0.
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = 1;
    local.localIdentifierInFile = 5;
    EXPECT_EQ(0, manager.LocalIdentifierInFileToInstanceID(local));
    // The ID is known to the remapper, yet the reverse lookup still gives (0, 0), because it too
    // is taken relative to the active file.
    const int id = manager.GetInstanceIDFromPathAndFileID("level", 3);
    LocalSerializedObjectIdentifier back = manager.InstanceIDToLocalIdentifierInFile(id);
    EXPECT_EQ(0, back.localSerializedFileIndex);
    EXPECT_EQ(0, back.localIdentifierInFile);
}

TEST_F(PersistentManagerTest, RaisingInstanceIDsMovesBothRanges)
{
    PersistentManager& manager = GetPersistentManager();
    // The first file instance ID is 2.
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndFileID("a", 1));
    manager.RaiseInstanceIDs();
    // After the raise, the next file ID is 10002 and not 4. A code-made object gets -10002: file
    // IDs grow above zero and code IDs below it, and the raise moves both away from zero.
    EXPECT_EQ(10002, manager.GetInstanceIDFromPathAndFileID("a", 2));
    EXPECT_EQ(-10002, NewObjectFromCode<PersistTestAsset>()->GetInstanceID());
}

TEST(LoadProgress, ItemCompletedMovesTheTarget)
{
    // Each case gives a total, a scale applied to the target, up to three completion steps (0
    // means no call) and the target expected after them.
    const struct
    {
        float total;
        float scale;
        int steps[3];
        float expected;
    } cases[] = {
        {4, 1, {1, 1, 0}, 0.5f},
        {4, 0.5f, {3, 0, 0}, 0.375f},
        {2, 1, {1, 5, 0}, 1.0f}, // never beyond the total
        {0, 1, {1, 0, 0}, 1.0f}, // nothing to load counts as done
    };
    for (const auto& c : cases)
    {
        // Starts at -1 so that a target never written would fail every case.
        float target = -1;
        LoadProgress progress(&target, c.scale, c.total);
        for (int step : c.steps)
        {
            if (step != 0)
                progress.ItemCompleted(step);
        }
        // Traces: 2 of 4 at scale 1 gives 0.5. 3 of 4 at scale 0.5 gives 0.375. 1+5 of 2 is held
        // at 2, giving 1. A total of 0 gives 1.
        EXPECT_FLOAT_EQ(c.expected, target);
        // itemsCompleted is clamped to the total, not only the target.
        EXPECT_LE(progress.itemsCompleted, c.total);
    }
}

namespace
{
// Runs on a second thread: loads a whole file threaded and collects its instance IDs, then blocks
// until the main thread has integrated them.
struct LoadingThreadJob
{
    std::string path;
    bool preallocate = false;
    std::vector<int> instanceIDs;
    // Left at -1 until the load returns. In these tests 0 means success and 1 a missing file.
    int result = -1;
    // Atomic because the main thread polls it while this thread writes it.
    std::atomic<bool> done{false};

    static int Run(void* data)
    {
        LoadingThreadJob& job = *static_cast<LoadingThreadJob*>(data);
        LoadProgress progress;
        job.result = GetPersistentManager().LoadFileCompletelyThreaded(job.path, nullptr, &job.instanceIDs, -1,
                                                                       job.preallocate, &progress);
        // Returns only after the main thread has integrated this load. Because of that, done turns
        // true only after integration.
        GetPersistentManager().AllowIntegrationAndWait();
        job.done = true;
        return 0;
    }
};
} // namespace

TEST_F(PersistentManagerTest, ThreadedLoadIsIntegratedOnTheMainThread)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    // A 1 ms poll lets the waiting loader thread recheck often, so the test does not sit idle
    // between checks.
    manager.SetIntegrationPollInterval(0.001);
    LoadingThreadJob job;
    job.path = "level";
    Thread thread;
    ASSERT_TRUE(thread.Run(&LoadingThreadJob::Run, &job));

    int calls = 0;
    while (!job.done)
    {
        const int before = manager.GetThreadedObjectCount();
        // Each call may take ready objects. The loop keeps going until the loader thread, released
        // by integration, sets done.
        manager.IntegrateThreadedObjects(0.0f);
        // A zero budget still integrates one ready object per call.
        if (before > 0 && manager.GetThreadedObjectCount() < before)
            ++calls;
        Thread::Sleep(0.0005);
    }
    // The job lives on this stack frame, so the thread must end before the test returns.
    thread.WaitForExit();
    ASSERT_EQ(0, job.result);
    ASSERT_EQ(3u, job.instanceIDs.size());
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());

    for (int i = 0; i < 3; ++i)
    {
        Object* object = Object::LookupObjectByInstanceID(job.instanceIDs[size_t(i)]);
        ASSERT_NE(nullptr, object) << i;
        PersistTestAsset* asset = static_cast<PersistTestAsset*>(object);
        EXPECT_TRUE(asset->awokeOnLoadingThread);
        // The hook ran on the loading thread, not on the main thread that checks here.
        EXPECT_FALSE(Thread::EqualsCurrentThreadID(asset->loadingThreadHookThread));
        // Each object woke exactly once, with the file flag and the loading-thread flag combined.
        EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread}), asset->awakeModes);
        EXPECT_TRUE(asset->IsPersistent());
    }
    PersistTestAsset* three = static_cast<PersistTestAsset*>(Object::LookupObjectByInstanceID(job.instanceIDs[2]));
    PersistTestAsset* shared = static_cast<PersistTestAsset*>(three->m_Ref.Dereference());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(std::string("shared"), shared->GetName());
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(PersistentManagerTest, PreallocatedLoadReservesARangeAndLeavesNoRemapperEntries)
{
    ASSERT_TRUE(WriteTestFile(Path("bundle"), {{1, "a", 1}, {4, "b", 2, 0, 1}, {7, "c", 3}}));
    PersistentManager& manager = GetPersistentManager();
    const size_t mapped = manager.GetRemapper().GetMappedCount();
    // Path IDs 1, 4 and 7 come out at first + 2 × path ID: first+2, first+8 and first+14.
    const int first = manager.GetRemapper().GetHighestInstanceID() + 2;
    std::vector<int> ids;
    ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("bundle", nullptr, &ids, -1, true, nullptr));
    EXPECT_EQ((std::vector<int>{first + 2, first + 8, first + 14}), ids);
    // The highest ID moves past the reserved range, so later IDs cannot collide with these
    // objects.
    EXPECT_EQ(first + 14, manager.GetRemapper().GetHighestInstanceID());
    EXPECT_EQ(mapped, manager.GetRemapper().GetMappedCount());
    EXPECT_FALSE(manager.GetRemapper().IsInPreallocatedRange(first + 2));

    manager.IntegrateAllThreadedObjects();
    PersistTestAsset* b = static_cast<PersistTestAsset*>(Object::LookupObjectByInstanceID(first + 8));
    ASSERT_NE(nullptr, b);
    // With no remapper entry, the object is not marked persistent.
    EXPECT_FALSE(b->IsPersistent());
    // The reference inside the file was read while the range existed.
    EXPECT_EQ(first + 2, b->m_Ref.GetInstanceID());
    EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread}), b->awakeModes);
}

TEST_F(PersistentManagerTest, BatchLoadSkipsLoadedObjectsAndCountsEveryID)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    PersistTestAsset* one = LoadAsset("level", 1);
    ASSERT_NE(nullptr, one);
    // The batch holds: an object already loaded, object 2 twice, and 0.
    const int ids[] = {one->GetInstanceID(), manager.GetInstanceIDFromPathAndFileID("level", 2),
                       manager.GetInstanceIDFromPathAndFileID("level", 2), 0};
    float target = 0;
    LoadProgress progress(&target, 1.0f, 4.0f);
    // Progress counts all four IDs, including the ones skipped, so the target reaches 1.0.
    manager.LoadObjectsThreaded(ids, 4, &progress);
    EXPECT_FLOAT_EQ(1.0f, target);
    // Only object 2 was read, once.
    EXPECT_EQ(1, manager.GetThreadedObjectCount());
    EXPECT_TRUE(manager.IsObjectAvailable(ids[1]));
    // Object 2 is read into a threaded record but is not in the lookup table until integrated.
    EXPECT_EQ(nullptr, Object::LookupObjectByInstanceID(ids[1]));

    // Dereferencing on the main thread integrates the finished record instead of reading again.
    PersistTestAsset* two = static_cast<PersistTestAsset*>(InstanceIDToObject(ids[1]));
    ASSERT_NE(nullptr, two);
    EXPECT_TRUE(two->awokeOnLoadingThread);
    EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread}), two->awakeModes);
    EXPECT_EQ(0, manager.GetThreadedObjectCount());
}

TEST_F(PersistentManagerTest, ActivatingAnUnfinishedThreadLoadReadsTheObjectAgain)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    const int id = manager.GetInstanceIDFromPathAndFileID("level", 1);
    Object* fromMainThread = nullptr;
    // The object's loading-thread hook has not returned yet when the main thread asks for it.
    PersistTestAsset::OnLoadingThreadHook() = [&](PersistTestAsset&) { fromMainThread = manager.LoadFromFile(id); };
    // Called here from the main thread. The hook set above runs inside it, before the threaded
    // copy is finished.
    Object* threaded = manager.ReadObjectOnLoadingThread(id);
    ASSERT_NE(nullptr, threaded);
    // The main-thread load found the unfinished record, logged this message, and read its own copy
    // from the file.
    EXPECT_EQ(1, ConsoleCapture::Count(
                     "Internal thread activation error. Activating object that has not been fully thread loaded."));
    ASSERT_NE(nullptr, fromMainThread);
    EXPECT_NE(threaded, fromMainThread);
    EXPECT_EQ(fromMainThread, Object::LookupObjectByInstanceID(id));
    // The unfinished threaded record is still waiting to be integrated.
    EXPECT_EQ(1, manager.GetThreadedObjectCount()); // the record stays

    // Integrating the record later keeps the live copy and frees the other, rather than waking it outside the map.
    const int destroyedBefore = PersistTestAsset::DestroyedCount();
    // Integration finds the ID already live, so it destroys the threaded copy: the destroyed count
    // goes up by one.
    manager.IntegrateAllThreadedObjects();
    EXPECT_EQ(destroyedBefore + 1, PersistTestAsset::DestroyedCount());
    EXPECT_EQ(fromMainThread, Object::LookupObjectByInstanceID(id));
    // The live copy woke once, from the file only, never with the loading-thread flag.
    EXPECT_EQ((std::vector<int>{kAwakeLoadedFromFile}), static_cast<PersistTestAsset*>(fromMainThread)->awakeModes);
}

TEST_F(PersistentManagerTest, WholeFileLoadsOfEmptyOrMissingFiles)
{
    ASSERT_TRUE(WriteTestFile(Path("empty"), {}));
    PersistentManager& manager = GetPersistentManager();
    // Starts non-empty so that the empty-file load is seen to clear the list.
    std::vector<int> ids{1, 2};
    for (bool preallocate : {true, false})
    {
        // An empty file succeeds with no objects, with or without preallocation.
        EXPECT_EQ(0, manager.LoadFileCompletelyThreaded("empty", nullptr, &ids, -1, preallocate, nullptr));
        EXPECT_TRUE(ids.empty());
        // A missing file returns 1.
        EXPECT_EQ(1, manager.LoadFileCompletelyThreaded("missing", nullptr, &ids, -1, preallocate, nullptr));
    }
    // No preallocated range is left behind by either mode.
    EXPECT_FALSE(manager.GetRemapper().IsInPreallocatedRange(manager.GetRemapper().GetHighestInstanceID()));
}

namespace
{
// Thread body that only waits until the main thread has integrated.
int AllowIntegration(void*)
{
    GetPersistentManager().AllowIntegrationAndWait();
    return 0;
}
} // namespace

TEST_F(PersistentManagerTest, IntegrationStallsBehindAnUnfinishedObject)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    manager.SetIntegrationPollInterval(0.001);
    const int id = manager.GetInstanceIDFromPathAndFileID("level", 1);
    Thread waiter;
    // While the object's loading-thread hook runs, integration is allowed and the main thread tries to integrate.
    PersistTestAsset::OnLoadingThreadHook() = [&](PersistTestAsset&) {
        // The waiter allows integration while this object's loading-thread wake-up is still
        // running on this thread.
        ASSERT_TRUE(waiter.Run(&AllowIntegration, nullptr));
        // Tries at most 10000 times. It stops as soon as integration reports that it has stalled.
        for (int i = 0; i < 10000 && ConsoleCapture::Count("Stalling Integration") == 0; ++i)
        {
            // Integration stalls here because the hook it waits on is the very code calling it.
            manager.IntegrateThreadedObjects(1.0f);
            Thread::Sleep(0.0005);
        }
    };
    ASSERT_NE(nullptr, manager.ReadObjectOnLoadingThread(id));
    EXPECT_EQ(1, ConsoleCapture::Count("Stalling Integration because ThreadAwake for object is not completed"));
    // The stalled object was not published.
    EXPECT_EQ(nullptr, Object::LookupObjectByInstanceID(id));

    // Finished now: the next calls integrate it and let the waiting thread go.
    while (waiter.IsRunning())
    {
        manager.IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.0005);
    }
    waiter.WaitForExit();
    EXPECT_NE(nullptr, Object::LookupObjectByInstanceID(id));
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
}

TEST_F(PersistentManagerTest, TheWaitForIntegrationEndsWhenTheMainThreadTakesTheLastObject)
{
    WriteLevelAndShared();
    PersistentManager& manager = GetPersistentManager();
    // A poll period far longer than the test may take: only the main thread's wake-up can end the wait in time.
    manager.SetIntegrationPollInterval(600.0);
    LoadingThreadJob job;
    job.path = "level";
    Thread thread;
    ASSERT_TRUE(thread.Run(&LoadingThreadJob::Run, &job));
    for (int i = 0; i < 20000 && !job.done; ++i)
    {
        manager.IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.0005);
    }
    EXPECT_TRUE(job.done.load());
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    // Objects taken some other way (a main-thread load of a finished record) wake it too.
    if (job.done)
        thread.WaitForExit();
    // Object 7 is not referenced from "level", so the job did not load it.
    const int id = manager.GetInstanceIDFromPathAndFileID("sharedassets0.assets", 7);
    // Leaves a finished threaded record for object 7, with no thread waiting yet.
    ASSERT_NE(nullptr, manager.ReadObjectOnLoadingThread(id));
    Thread waiter;
    ASSERT_TRUE(waiter.Run(&AllowIntegration, nullptr));
    // Gives the waiter time to start waiting before the main thread takes the record.
    Thread::Sleep(0.001);
    // The main-thread lookup integrates the finished record and must wake the waiter, since the
    // 600 s poll alone cannot.
    ASSERT_NE(nullptr, InstanceIDToObject(id));
    // A bounded wait for the waiter to notice that wake-up.
    for (int i = 0; i < 20000 && waiter.IsRunning(); ++i)
        Thread::Sleep(0.0005);
    EXPECT_FALSE(waiter.IsRunning());
    waiter.WaitForExit();
    // The job still lives on this stack frame, so its thread must end before the test returns,
    // even after a failed wait.
    if (!job.done)
        thread.WaitForExit();
}
