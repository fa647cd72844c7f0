// PersistentManager: the process-wide owner of serialized files. It knows every file the engine has heard of by
// path and gives each a global file index, opens files lazily and closes them when asked, reads single objects on
// the main thread or on the loading thread (whose objects the main thread then integrates under a time budget),
// and translates references between the file-local form (m_FileID, m_PathID) and instance IDs through the remapper
// and per-file tables of external files. PathNamePersistentManager maps path names (ignoring ASCII case) to indices.
//
// Locks (all recursive), always taken in this order: main, integration, memory streams, then the object-creation
// lock last.
// - main: every file, slot, file-ID table, the remap table, the active-file stack and the remapper;
// - integration: the thread-loaded list, its index, the batch set and the integration-allowed flag. The main
//   thread's per-frame integration takes only this lock, and only when it is free;
// - memory streams: the set of paths loaded from memory.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/BaseClasses/Remapper.h"
#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class AwakeFromLoadQueue;
class Object;
class SerializedFile;

// Progress of a load, shared with the loading queue: each finished item moves the float it points to.
struct LoadProgress
{
    float* progress = nullptr;
    float scale = 1.0f;
    float totalItems = 0.0f;
    float itemsCompleted = 0.0f;

    LoadProgress() = default;
    LoadProgress(float* target, float progressScale, float total)
        : progress(target), scale(progressScale), totalItems(total)
    {
    }
    // done = min(done + n, total); the float becomes done * scale / total, or 1 when total is 0. The float is
    // stored atomically: another thread may read it meanwhile.
    void ItemCompleted(int count = 1);
};

class PersistentManager : public PersistentObjectSource, public NonCopyable
{
public:
    enum
    {
        kCacheBlockSize = 7168,
    };

    explicit PersistentManager(int cachedBlockCount);
    ~PersistentManager() override;

    // Global index of the identifier's path (only the path is used), -1 when unknown and not created.
    virtual int InsertFileIdentifier(const FileIdentifier& file, bool create);
    // Global index of a path, -1 when unknown and not created. Indices count from 0 in order of first mention.
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    // The path of an index as first spelled; empty for an unknown index.
    virtual std::string PathIndexToPathName(int index) = 0;
    // A file identifier with that path, type 0 and a zero GUID.
    virtual FileIdentifier PathIndexToFileIdentifier(int index);

    // The main lock, for callers that chain several calls.
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Files.
    // The open file of the path (opened now when needed), null when it cannot be opened.
    SerializedFile* GetSerializedFile(const std::string& path);
    // The path is known and its file open.
    bool IsStreamLoaded(const std::string& path);
    // Opens the path's slot over memory held as blocks (see SerializedFile::InitializeMemoryBlocks). The path
    // must not be open; false when it is, or when the data cannot be read.
    bool LoadExternalStream(const std::string& path, uint8_t** blocks, size_t baseOffset, size_t byteLength);
    // Closes an open path (its file-ID tables are emptied); nothing for a path that is unknown or closed.
    void UnloadStream(const std::string& path);
    bool IsMemoryStreamLoaded(const std::string& path);
    // (path, target): where the path is really opened from. An empty target removes the path's entry; an existing
    // entry is kept. Paths compare ignoring ASCII case.
    void SetPathRemap(const std::string& path, const std::string& target);
    // The remapped target, or empty.
    std::string GetPathRemap(const std::string& path);
    // Closes every open file that is not memory-backed (objects already read stay loaded) and prints the count.
    void UnloadUnusedSerializedFiles();

    // Identity.
    int GetInstanceIDFromPathAndFileID(const std::string& path, int pathID);
    // The path and path ID an instance ID stands for; false when the ID has no file identity.
    bool InstanceIDToPathAndFileID(int instanceID, std::string& path, int& pathID);
    int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier) override;
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) override;
    // Mode 1 (destroyed or unloaded) also marks the object destroyed in its open file; both modes forget its file
    // identity and clear a loaded object's persistent flag. Nothing for a loaded object that is not persistent.
    void DetachObjectFromFile(int instanceID, int mode) override;
    bool IsObjectAvailable(int instanceID) override;
    // Once the global managers are loaded: file IDs continue from 10000, runtime IDs from -10000.
    void RaiseInstanceIDs();

    // Loading.
    // Main thread; only for IDs not in the instance-ID map. Integrates a finished thread-loaded object or reads the
    // object from its file and wakes it (kAwakeLoadedFromFile).
    Object* LoadFromFile(int instanceID) override;
    // Re-reads an object's data from its file into the object and wakes it; false (reported) without a file
    // identity or an openable file.
    bool ReloadFromDisk(Object* object);
    // Loading thread (or any thread): reads the object there; the main thread integrates it later.
    Object* ReadObjectOnLoadingThread(int instanceID) override;
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress);
    // Reads the given path IDs of a file (count -1: every object of it) on the calling thread. The instance IDs of
    // the path IDs come back in `instanceIDs`. With preallocate the objects get a contiguous ID range and no
    // file identity. 0 on success, 1 when the path can't be opened.
    int LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs, std::vector<int>* instanceIDs,
                                   int count, bool preallocate, LoadProgress* progress);

    // Integration of objects read on the loading thread.
    // Loading thread: allows integration and waits (polling) until the main thread has taken every object.
    void AllowIntegrationAndWait();
    // Main thread, each frame: integrates ready objects until the budget (seconds) is spent; at least one when any
    // is ready. Does nothing unless integration is allowed and the integration lock is free.
    void IntegrateThreadedObjects(float timeBudget);
    bool HasThreadedObjectsToIntegrate();
    // Main thread: integrates everything read so far at once, in awake-queue order.
    void IntegrateAllThreadedObjects();
    // Moves every finished thread-loaded object into the queue and forgets their records.
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void AwakeQueueAfterThreadedLoad(AwakeFromLoadQueue& queue);

    // The longest the loading thread sleeps between checks in AllowIntegrationAndWait (0.1 s by default); the main
    // thread wakes it as soon as it has taken the last object.
    void SetIntegrationPollInterval(double seconds) { m_IntegrationPollInterval = seconds; }

    // Introspection, for the loading queue, diagnostics and tests.
    Remapper& GetRemapper() { return m_Remapper; }
    int GetOpenFileCount();
    bool IsFileOpen(int index);
    int GetThreadedObjectCount();

protected:
    // One per global file index.
    struct FileSlot
    {
        SerializedFile* file = nullptr;
        int highestPathID = 0;
        // Sorted (global index, local file ID) and (local file ID, global index); local 0 is the file itself.
        std::vector<std::pair<int, int>> globalToLocal;
        std::vector<std::pair<int, int>> localToGlobal;
    };

    // Appends a closed slot for a new index; the subclass calls it when it creates an index.
    void AddFileSlot();

private:
    struct ThreadedObject
    {
        int instanceID = 0;
        Object* object = nullptr;
        // The object's loading-thread hook has run.
        bool completed = false;
    };
    typedef std::list<ThreadedObject> ThreadedObjectList;

    // Opens the slot's file when needed (main lock held); null when it can't be opened.
    SerializedFile* GetSerializedFileInternal(int index);
    std::string ResolvePath(const std::string& path);
    // Registers the file's externals and its own entry in the slot's tables (main lock held).
    void PostLoad(int index);
    void CloseSlot(int index);
    bool IsMemoryBackedSlot(int index);

    // Reads one object of a file with the file on the active-file stack.
    Object* ReadObjectFromSlot(int index, int pathID, int instanceID, bool onLoadingThread, bool persistent,
                               Object* existing);
    // Loads as ReadObjectOnLoadingThread does, with the given persistent flag (main lock held, no record yet).
    Object* ReadThreaded(int instanceID, bool persistent);
    // Enters a finished record's object into the instance-ID map and wakes it. Entered with the integration lock
    // held, which it releases before waking the object.
    void IntegrateObjectAndUnlock(Object* object);
    bool HasThreadedRecord(int instanceID);
    // Integration lock held: wakes the loading thread in AllowIntegrationAndWait once the list is empty.
    void SignalIfDrained();
    void DropLoadedIDs(std::vector<int>& ids);

    static int FindInTable(const std::vector<std::pair<int, int>>& table, int key);
    static void SetInTable(std::vector<std::pair<int, int>>& table, int key, int value);

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryStreamsMutex;

    // Guarded by the main lock.
    std::vector<FileSlot> m_Files;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap; // sorted by path, ASCII case ignored
    std::vector<int> m_ActiveFileStack;
    int m_CachedBlockCount;

    // Guarded by the memory-streams lock.
    std::set<std::string> m_MemoryStreams;

    // Guarded by the integration lock.
    ThreadedObjectList m_ThreadedObjects;
    std::map<int, ThreadedObjectList::iterator> m_ThreadedObjectIndex;
    std::set<int> m_BatchSet;
    bool m_IntegrationAllowed = false;
    // Posted by the main thread when it empties the list (see SignalIfDrained).
    Semaphore m_IntegrationDrained;

    double m_IntegrationPollInterval = 0.1;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cachedBlockCount) : PersistentManager(cachedBlockCount) {}

    int InsertPathName(const std::string& path, bool create) override;
    std::string PathIndexToPathName(int index) override;

private:
    // Guarded by the main lock (the base class takes it around these calls).
    std::map<std::string, int> m_IndexByLowerCasePath;
    std::vector<std::string> m_Paths;
};

PersistentManager& GetPersistentManager();
// Null before CreatePathNamePersistentManager and after CleanupPersistentManager.
PersistentManager* GetPersistentManagerPtr();
// Creates the instance (2 cached blocks per file reader), installs it as the object core's persistent source and
// registers the type-name conversions.
void CreatePathNamePersistentManager();
// Closes every file, destroys the remapper, empties the transfer registries and the instance.
void CleanupPersistentManager();
