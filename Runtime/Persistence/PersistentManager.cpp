// The persistent manager: file slots and their tables, path remapping, identity translation, loading on the main
// thread and on the loading thread, integration of thread-loaded objects, and the path-name subclass.
//
// Sections: lifetime and the instance; file slots; identity; loading; integration; PathNamePersistentManager.
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectAllocation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationRegistries.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The single instance, set by CreatePathNamePersistentManager and reset to null by
// CleanupPersistentManager.
PersistentManager* gPersistentManager = nullptr;

// The comparison ignores case. Files at these three paths are opened with
// kTransferFromBuiltinResource.
bool IsBuiltinResourcePath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/corvane default resources") == 0 ||
           StrICmp(path.c_str(), "library/corvane_web_old") == 0 ||
           StrICmp(path.c_str(), "library/corvane editor resources") == 0;
}

// This is the comparator for lower_bound over m_PathRemap, which SetPathRemap keeps sorted with
// the same case-insensitive order.
bool PathRemapLess(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first, path) < 0;
}
} // namespace

void LoadProgress::ItemCompleted(int count)
{
    // itemsCompleted is clamped at totalItems. For example, with totalItems 10 and scale 0.5, four
    // completed items store 0.2, and with totalItems 0 the stored value is 1.0.
    itemsCompleted = std::min(itemsCompleted + float(count), totalItems);
    if (progress == nullptr)
        return;
    // The loading thread writes the float while the main thread (scripts asking for progress) reads it.
    float value = totalItems != 0.0f ? itemsCompleted * scale / totalItems : 1.0f;
    __atomic_store(progress, &value, __ATOMIC_RELAXED);
}

// Lifetime and the instance

PersistentManager::PersistentManager(int cachedBlockCount) : m_CachedBlockCount(cachedBlockCount)
{
    // Type name conversions are registered before any file can be read.
    RegisterDefaultTypeNameConversions();
}

// Slots are closed and the registries cleared under m_Mutex. The thread-loaded objects are then
// freed under m_IntegrationMutex.
PersistentManager::~PersistentManager()
{
    {
        // Wherever both locks are held in this file, m_Mutex is taken first and m_IntegrationMutex
        // inside it.
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Files.size(); ++i)
            CloseSlot(int(i));
        ClearSerializationRegistries();
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Objects read on the loading thread but never integrated are not in the instance-ID map: nobody else will
    // ever free them.
    for (ThreadedObject& record : m_ThreadedObjects)
    {
        if (record.object != nullptr)
            DeleteObjectInternal(record.object);
    }
    m_ThreadedObjects.clear();
    m_ThreadedObjectIndex.clear();
}

PersistentManager& GetPersistentManager()
{
    // There is no null check, so the manager must have been created before this is called.
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

void CreatePathNamePersistentManager()
{
    // A second call does nothing while an instance exists.
    if (gPersistentManager != nullptr)
        return;
    gPersistentManager = NewWithObjectLabel<PathNamePersistentManager>(kMemSerializationId, 2);
    SetPersistentObjectSource(gPersistentManager);
}

void CleanupPersistentManager()
{
    // The object source is cleared only if it still points at this manager. The global is set to
    // null before the delete.
    if (gPersistentManager == nullptr)
        return;
    if (GetPersistentObjectSource() == gPersistentManager)
        SetPersistentObjectSource(nullptr);
    // The manager is deleted as the type it was created with.
    PathNamePersistentManager* manager = static_cast<PathNamePersistentManager*>(gPersistentManager);
    gPersistentManager = nullptr;
    DeleteWithObjectLabel(manager, kMemSerializationId);
}

int PersistentManager::InsertFileIdentifier(const FileIdentifier& file, bool create)
{
    // Only the path name of the FileIdentifier is used.
    return InsertPathName(file.pathName, create);
}

FileIdentifier PersistentManager::PathIndexToFileIdentifier(int index)
{
    FileIdentifier file;
    file.pathName = PathIndexToPathName(index);
    return file;
}

// File slots

void PersistentManager::AddFileSlot()
{
    // InsertPathName adds one slot for each new path, so a slot index is always the same as its
    // path index.
    m_Files.emplace_back();
}

// Tables are sorted by key, and the search pair (key, INT32_MIN) finds the first pair with that
// key. The result is -1 when the key is absent.
int PersistentManager::FindInTable(const std::vector<std::pair<int, int>>& table, int key)
{
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT32_MIN));
    return it != table.end() && it->first == key ? it->second : -1;
}

void PersistentManager::SetInTable(std::vector<std::pair<int, int>>& table, int key, int value)
{
    // An existing key is overwritten. Otherwise the pair is inserted at its sorted place, so the
    // table stays ordered for FindInTable.
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT32_MIN));
    if (it != table.end() && it->first == key)
        it->second = value;
    else
        table.insert(it, std::make_pair(key, value));
}

// A remap match, ignoring case, returns its target as it was given. Only a path without a remap is
// made absolute.
std::string PersistentManager::ResolvePath(const std::string& path)
{
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, PathRemapLess);
    if (it != m_PathRemap.end() && StrICmp(it->first, path) == 0)
        return it->second;
    return PathToAbsolutePath(path);
}

// The file is opened lazily on first use. The result is nullptr for an index out of range, an
// unknown path, a missing file or a failed initialization. A failure leaves the slot empty, so the
// next call tries again.
SerializedFile* PersistentManager::GetSerializedFileInternal(int index)
{
    if (index < 0 || size_t(index) >= m_Files.size())
        return nullptr;
    if (m_Files[size_t(index)].file != nullptr)
        return m_Files[size_t(index)].file;

    const std::string path = PathIndexToPathName(index);
    if (path.empty())
        return nullptr;
    const std::string resolved = ResolvePath(path);
    if (!IsFileCreated(resolved))
        return nullptr;
    const bool builtin = IsBuiltinResourcePath(path);

    ResourceImageGroup images;
    // Each resource image is a sibling file named "<resolved path>.<suffix>" and is attached only
    // if it exists. The image at kStreamingResourceImage is created with the streaming flag.
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        const std::string imagePath = resolved + "." + kResourceImageSuffixes[i];
        if (IsFileCreated(imagePath))
            images.resourceImages[i] = new ResourceImage(imagePath, i == kStreamingResourceImage);
    }

    SerializedFile* file = new SerializedFile();
    if (!file->InitializeRead(resolved, images, kCacheBlockSize, size_t(m_CachedBlockCount),
                              builtin ? uint32_t(kTransferFromBuiltinResource) : 0u, 0))
    {
        delete file;
        return nullptr;
    }
    // The file is stored in its slot before PostLoad, which reads it back from the slot.
    m_Files[size_t(index)].file = file;
    PostLoad(index);
    return file;
}

// highestPathID only ever grows, so it survives a close and reopen. External i gets local index
// i+1, and local 0 is the file itself. For example, a file at global 5 with externals at globals 2
// and 7 gets localToGlobal {0:5, 1:2, 2:7} and globalToLocal {2:1, 5:0, 7:2}.
void PersistentManager::PostLoad(int index)
{
    SerializedFile* file = m_Files[size_t(index)].file;
    m_Files[size_t(index)].highestPathID = std::max(m_Files[size_t(index)].highestPathID, file->GetHighestID());
    // Registering an external may add slots (and move the vector), so every access goes by index.
    const std::vector<FileIdentifier> externals = file->GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = InsertFileIdentifier(externals[i], true);
        // An external that gets no index is skipped, and its local number then resolves to
        // nothing.
        if (global < 0)
            continue;
        SetInTable(m_Files[size_t(index)].globalToLocal, global, int(i) + 1);
        SetInTable(m_Files[size_t(index)].localToGlobal, int(i) + 1, global);
    }
    // The self mapping is written after the externals. If an external names this same file, its
    // globalToLocal entry is overwritten with 0.
    SetInTable(m_Files[size_t(index)].globalToLocal, index, 0);
    SetInTable(m_Files[size_t(index)].localToGlobal, 0, index);
}

// The slot stays in the vector, so its index stays valid and highestPathID is kept. The tables are
// cleared and PostLoad rebuilds them if the file is opened again.
void PersistentManager::CloseSlot(int index)
{
    FileSlot& slot = m_Files[size_t(index)];
    if (slot.file == nullptr)
        return;
    delete slot.file;
    slot.file = nullptr;
    slot.globalToLocal.clear();
    slot.localToGlobal.clear();
}

bool PersistentManager::IsMemoryBackedSlot(int index)
{
    // The index must be valid; it is not checked here.
    SerializedFile* file = m_Files[size_t(index)].file;
    return file != nullptr && file->IsMemoryBacked();
}

SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // Asking for a path registers it, creating an index and slot if it is new.
    return GetSerializedFileInternal(InsertPathName(path, true));
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // With create set to false, a path that is only being queried is not registered.
    const int index = InsertPathName(path, false);
    return index >= 0 && m_Files[size_t(index)].file != nullptr;
}

bool PersistentManager::LoadExternalStream(const std::string& path, uint8_t** blocks, size_t baseOffset,
                                           size_t byteLength)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (index < 0)
        return false;
    // Replacing an open file would orphan its tables and leak it.
    if (m_Files[size_t(index)].file != nullptr)
        return false;
    SerializedFile* file = new SerializedFile();
    // The file is read from the caller's memory blocks, starting at baseOffset and reading
    // byteLength bytes, under its resolved path.
    if (!file->InitializeMemoryBlocks(ResolvePath(path), blocks, byteLength, baseOffset,
                                      IsBuiltinResourcePath(path) ? uint32_t(kTransferFromBuiltinResource) : 0u))
    {
        delete file;
        return false;
    }
    m_Files[size_t(index)].file = file;
    PostLoad(index);
    // The path is recorded under a separate mutex, so IsMemoryStreamLoaded can answer without
    // m_Mutex. This lock is taken while m_Mutex is held.
    Mutex::AutoLock streams(m_MemoryStreamsMutex);
    m_MemoryStreams.insert(path);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index < 0 || m_Files[size_t(index)].file == nullptr)
        return;
    // This closes any open file at the path, whether from disk or memory. For a disk file, the
    // erase that follows finds nothing to remove.
    CloseSlot(index);
    Mutex::AutoLock streams(m_MemoryStreamsMutex);
    m_MemoryStreams.erase(path);
}

bool PersistentManager::IsMemoryStreamLoaded(const std::string& path)
{
    Mutex::AutoLock streams(m_MemoryStreamsMutex);
    return m_MemoryStreams.count(path) != 0;
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, PathRemapLess);
    const bool present = it != m_PathRemap.end() && StrICmp(it->first, path) == 0;
    // An empty target removes the entry. An entry that already exists keeps its target, so
    // changing it takes a removal first.
    if (target.empty())
    {
        if (present)
            m_PathRemap.erase(it);
        return;
    }
    if (!present)
        m_PathRemap.insert(it, std::make_pair(path, target));
}

std::string PersistentManager::GetPathRemap(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, PathRemapLess);
    // The result is an empty string when the path has no remap.
    return it != m_PathRemap.end() && StrICmp(it->first, path) == 0 ? it->second : std::string();
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    // Every open file read from disk is closed, and memory-backed files stay open. The message
    // reports the kept files as the loaded count and always reports 0 dirty files.
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        if (m_Files[i].file == nullptr)
            continue;
        if (IsMemoryBackedSlot(int(i)))
        {
            ++kept;
            continue;
        }
        CloseSlot(int(i));
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                 closed, kept, 0);
}

int PersistentManager::GetOpenFileCount()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (const FileSlot& slot : m_Files)
        count += slot.file != nullptr ? 1 : 0;
    return count;
}

bool PersistentManager::IsFileOpen(int index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index >= 0 && size_t(index) < m_Files.size() && m_Files[size_t(index)].file != nullptr;
}

// Identity

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    // The path is registered if it is new, and the remapper is then asked for the instance ID of
    // (index, pathID).
    const int index = InsertPathName(path, true);
    return m_Remapper.SerializedObjectToInstanceID(SerializedObjectIdentifier(index, pathID));
}

bool PersistentManager::InstanceIDToPathAndFileID(int instanceID, std::string& path, int& pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    path = PathIndexToPathName(identifier.serializedFileIndex);
    pathID = identifier.localIdentifierInFile;
    return true;
}

int PersistentManager::LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    // A local identifier of 0 stands for a null reference and maps to instance ID 0.
    if (identifier.localIdentifierInFile == 0)
        return 0;
    // References are only resolved while a file is being read; outside that there is no file to resolve against.
    if (m_ActiveFileStack.empty())
        return 0;
    const int active = m_ActiveFileStack.back();
    int global = active;
    // Local file index 0 means the active file itself. Any other index goes through the active
    // slot's localToGlobal table. For example, while reading global 5 with local 2 mapped to
    // global 7, (2, 40) becomes the instance ID of (7, 40).
    if (identifier.localSerializedFileIndex != 0)
    {
        global = FindInTable(m_Files[size_t(active)].localToGlobal, identifier.localSerializedFileIndex);
        if (global < 0)
            return 0;
    }
    return m_Remapper.SerializedObjectToInstanceID(SerializedObjectIdentifier(global, identifier.localIdentifierInFile));
}

LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocalIdentifierInFile(int instanceID)
{
    LocalSerializedObjectIdentifier result;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (instanceID == 0 || !m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return result;
    if (m_ActiveFileStack.empty())
        return result;
    const int active = m_ActiveFileStack.back();
    FileSlot& slot = m_Files[size_t(active)];
    // A target file not yet in the active file's tables is added to that file as a new external
    // reference. Both tables then record the local index it was given.
    int local = FindInTable(slot.globalToLocal, identifier.serializedFileIndex);
    if (local < 0)
    {
        if (slot.file == nullptr)
            return result;
        local = slot.file->AddExternalRef(PathIndexToFileIdentifier(identifier.serializedFileIndex));
        SetInTable(slot.globalToLocal, identifier.serializedFileIndex, local);
        SetInTable(slot.localToGlobal, local, identifier.serializedFileIndex);
    }
    result.localSerializedFileIndex = local;
    result.localIdentifierInFile = identifier.localIdentifierInFile;
    return result;
}

void PersistentManager::DetachObjectFromFile(int instanceID, int mode)
{
    // The object is looked up before m_Mutex is taken. A loaded object that is not persistent is
    // left alone.
    Object* object = Object::LookupObjectByInstanceIDLocked(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        // Mode 1 also marks the object as destroyed in its file, but only if that file is open.
        // Every mode removes the ID from the remapper.
        if (mode == 1 && identifier.serializedFileIndex >= 0 &&
            size_t(identifier.serializedFileIndex) < m_Files.size())
        {
            SerializedFile* file = m_Files[size_t(identifier.serializedFileIndex)].file;
            if (file != nullptr)
                file->MarkDestroyed(identifier.localIdentifierInFile);
        }
        m_Remapper.RemoveInstanceID(instanceID);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    {
        // An ID with a thread-loaded record, or one in the current batch, counts as available
        // without any look at its file.
        Mutex::AutoLock integration(m_IntegrationMutex);
        if (m_ThreadedObjectIndex.count(instanceID) != 0 || m_BatchSet.count(instanceID) != 0)
            return true;
    }
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    // This can open the file. The object must be available in it, and its class record must be
    // concrete and have a factory.
    SerializedFile* file = GetSerializedFileInternal(identifier.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
        return false;
    const ClassRecord* record = Object::FindClassRecord(file->GetClassID(identifier.localIdentifierInFile));
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}

void PersistentManager::RaiseInstanceIDs()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // The remapper's IDs are raised under m_Mutex, and the object IDs are skipped after the
        // lock is released.
        m_Remapper.RaiseFileIDsTo10000();
    }
    Object::SkipStartupInstanceIDs();
}

// Loading

Object* PersistentManager::ReadObjectFromSlot(int index, int pathID, int instanceID, bool onLoadingThread,
                                              bool persistent, Object* existing)
{
    // If the file cannot be opened, `existing` is returned unchanged. The index is pushed on
    // m_ActiveFileStack for the duration of the read, so references resolve against this file. The
    // stack lets a nested read of another file resolve against that file and then return to this
    // one.
    SerializedFile* file = GetSerializedFileInternal(index);
    if (file == nullptr)
        return existing;
    Object* object = existing;
    m_ActiveFileStack.push_back(index);
    file->ReadObject(pathID, instanceID, onLoadingThread, persistent, object);
    m_ActiveFileStack.pop_back();
    return object;
}

Object* PersistentManager::LoadFromFile(int instanceID)
{
    // m_Mutex is held for the whole load. m_IntegrationMutex is locked by hand because
    // IntegrateObjectAndUnlock releases it.
    Mutex::AutoLock lock(m_Mutex);

    m_IntegrationMutex.Lock();
    auto found = m_ThreadedObjectIndex.find(instanceID);
    if (found != m_ThreadedObjectIndex.end())
    {
        ThreadedObjectList::iterator record = found->second;
        // A completed record is removed. If it holds an object, that object is integrated and
        // returned. A completed record without an object falls through to a read from disk. An
        // unfinished record is reported and also read from disk, and any duplicate is resolved
        // when the thread's copy is integrated later.
        if (record->completed)
        {
            Object* object = record->object;
            m_ThreadedObjectIndex.erase(found);
            m_ThreadedObjects.erase(record);
            SignalIfDrained();
            if (object != nullptr)
            {
                IntegrateObjectAndUnlock(object);
                // This returns whatever the map holds: the integrated object, or an earlier copy
                // if the thread's copy turned out to be a duplicate and was freed.
                return Object::LookupObjectByInstanceID(instanceID);
            }
        }
        else
        {
            ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        }
    }
    // Every path that reaches this line still holds the integration lock, which is released before
    // the disk read.
    m_IntegrationMutex.Unlock();

    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    // The object is read as persistent on this thread and awakened at once.
    Object* object = ReadObjectFromSlot(identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID,
                                        false, true, nullptr);
    if (object != nullptr)
        object->AwakeAfterLoad(kAwakeLoadedFromFile);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    // The object is read back into itself, so its identity is kept and only its data is replaced
    // from the file.
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    if (GetSerializedFileInternal(identifier.serializedFileIndex) == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    ReadObjectFromSlot(identifier.serializedFileIndex, identifier.localIdentifierInFile, object->GetInstanceID(), false,
                       true, object);
    object->AwakeAfterLoad(kAwakeLoadedFromFile);
    return true;
}

bool PersistentManager::HasThreadedRecord(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ThreadedObjectIndex.count(instanceID) != 0;
}

Object* PersistentManager::ReadThreaded(int instanceID, bool persistent)
{
    // The record is inserted before the read starts, so other callers of HasThreadedRecord,
    // IsObjectAvailable and LoadFromFile see the load as in flight. The object is stored once the
    // read ends. `completed` is set only after AwakeAfterLoadOnLoadingThread, so integration never
    // takes an object whose loading-thread awake has not finished.
    ThreadedObjectList::iterator record;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        ThreadedObject entry;
        entry.instanceID = instanceID;
        record = m_ThreadedObjects.insert(m_ThreadedObjects.end(), entry);
        m_ThreadedObjectIndex[instanceID] = record;
        m_BatchSet.insert(instanceID);
    }

    Object* object = nullptr;
    SerializedObjectIdentifier identifier;
    if (m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        object = ReadObjectFromSlot(identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, true,
                                    persistent, nullptr);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        record->object = object;
    }
    if (object != nullptr)
        object->AwakeAfterLoadOnLoadingThread();
    Mutex::AutoLock integration(m_IntegrationMutex);
    record->completed = true;
    return object;
}

Object* PersistentManager::ReadObjectOnLoadingThread(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadedObjectIndex.find(instanceID);
        // An existing record is returned as it stands. Its object can still be null while the read
        // that owns it is running.
        if (found != m_ThreadedObjectIndex.end())
            return found->second->object;
    }
    // IDs inside the preallocated range are read as not persistent.
    return ReadThreaded(instanceID, !m_Remapper.IsInPreallocatedRange(instanceID));
}

void PersistentManager::DropLoadedIDs(std::vector<int>& ids)
{
    {
        // IDs that already have a thread-loaded record are set to 0, and the callers skip zeros.
        // The rest go to RemoveLoadedInstanceIDs under the object creation lock.
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int& id : ids)
        {
            if (id != 0 && m_ThreadedObjectIndex.count(id) != 0)
                id = 0;
        }
    }
    LockObjectCreation();
    RemoveLoadedInstanceIDs(ids.data(), int(ids.size()));
    UnlockObjectCreation();
}

void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    // A negative count is treated as an empty list.
    std::vector<int> ids(instanceIDs, instanceIDs + std::max(count, 0));
    DropLoadedIDs(ids);
    for (int id : ids)
    {
        // The batch set makes a duplicate in the list read only once. Progress still advances once
        // per ID, including skipped and zeroed ones.
        bool inBatch = false;
        if (id != 0)
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            inBatch = m_BatchSet.count(id) != 0;
        }
        if (id != 0 && !inBatch)
            ReadThreaded(id, true);
        if (progress != nullptr)
            progress->ItemCompleted(1);
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_BatchSet.clear();
}

int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs,
                                                  std::vector<int>* instanceIDs, int count, bool preallocate,
                                                  LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    // The result is 1 when the path gets no index or its file cannot be opened, and 0 otherwise.
    if (index < 0)
        return 1;
    SerializedFile* file = GetSerializedFileInternal(index);
    if (file == nullptr)
        return 1;

    std::vector<int32_t> fileIDs;
    // With no list given (count -1 or null pathIDs), every ID in the file is loaded and totalItems
    // grows by that count. A caller who passes a list must have counted its items already.
    if (count == -1 || pathIDs == nullptr)
    {
        file->GetAllFileIDs(fileIDs);
        if (progress != nullptr)
            progress->totalItems += float(fileIDs.size());
    }
    else
        fileIDs.assign(pathIDs, pathIDs + std::max(count, 0));

    // A range is computed as first + 2 x path ID: a negative path ID would land on IDs handed out before it, so
    // such a file takes the remapper's ordinary IDs instead.
    if (preallocate && !fileIDs.empty() && *std::min_element(fileIDs.begin(), fileIDs.end()) < 0)
        preallocate = false;

    std::vector<int> ids(fileIDs.size(), 0);
    if (preallocate)
    {
        // The range is reserved up to the larger of the file's highest ID and the largest ID
        // requested.
        int highest = file->GetHighestID();
        if (!fileIDs.empty())
            highest = std::max(highest, *std::max_element(fileIDs.begin(), fileIDs.end()));
        m_Remapper.PreallocateRange(index, highest);
        for (size_t i = 0; i < fileIDs.size(); ++i)
            ids[i] = m_Remapper.SerializedObjectToInstanceID(SerializedObjectIdentifier(index, fileIDs[i]));
    }
    else
    {
        for (size_t i = 0; i < fileIDs.size(); ++i)
            ids[i] = m_Remapper.SerializedObjectToInstanceID(SerializedObjectIdentifier(index, fileIDs[i]));
    }
    // The caller receives the IDs before DropLoadedIDs sets some of them to 0.
    if (instanceIDs != nullptr)
        *instanceIDs = ids;
    if (!preallocate)
        DropLoadedIDs(ids);

    // The file stays on the active stack for the whole loop, and ReadObjectFromSlot pushes it
    // again for each object.
    m_ActiveFileStack.push_back(index);
    for (int id : ids)
    {
        bool inBatch = false;
        if (id != 0)
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            // The record index is checked here too, because preallocated IDs never went through
            // DropLoadedIDs.
            inBatch = m_BatchSet.count(id) != 0 || m_ThreadedObjectIndex.count(id) != 0;
        }
        if (id != 0 && !inBatch)
            ReadThreaded(id, !preallocate);
        if (progress != nullptr)
            progress->ItemCompleted(1);
    }
    m_ActiveFileStack.pop_back();

    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_BatchSet.clear();
    }
    if (preallocate)
        m_Remapper.ClearPreallocatedRange();
    return 0;
}

// Integration

void PersistentManager::IntegrateObjectAndUnlock(Object* object)
{
    // The caller must hold m_IntegrationMutex, and this method releases it. The object is
    // registered under the object creation lock only if its ID is unmapped. If the same object is
    // already mapped, it is still awakened.
    const int instanceID = object->GetInstanceID();
    bool duplicate = false;
    LockObjectCreation();
    Object* mapped = Object::LookupObjectByInstanceID(instanceID);
    if (mapped == nullptr)
        Object::RegisterInstanceIDOfLoadedObject(object);
    else
        duplicate = mapped != object;
    UnlockObjectCreation();
    m_IntegrationMutex.Unlock();

    // The main thread read the same object itself meanwhile (its record was not finished when it asked): that copy
    // is the live one, and this one is freed rather than woken outside the map and leaked.
    if (duplicate)
    {
        DeleteObjectInternal(object);
        return;
    }
    object->AwakeAfterLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
}

void PersistentManager::AllowIntegrationAndWait()
{
    // Signals from lists emptied while nobody waited say nothing about this wait.
    while (m_IntegrationDrained.TryWaitForSignal())
    {
    }
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        // Integration is allowed only while this wait runs, and the flag is cleared again once the
        // list is empty.
        __atomic_store_n(&m_IntegrationAllowed, true, __ATOMIC_RELEASE);
    }
    // The calling thread blocks until the records are drained by IntegrateThreadedObjects,
    // LoadFromFile or ExtractAwakeFromLoadQueue.
    for (;;)
    {
        bool empty;
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            empty = m_ThreadedObjects.empty();
        }
        if (empty)
            break;
        // The main thread signals when it takes the last object; the poll interval bounds the wait all the same.
        m_IntegrationDrained.WaitForSignal(m_IntegrationPollInterval);
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    __atomic_store_n(&m_IntegrationAllowed, false, __ATOMIC_RELEASE);
}

void PersistentManager::IntegrateThreadedObjects(float timeBudget)
{
    // This does nothing unless integration is allowed and the lock can be taken without waiting.
    if (!__atomic_load_n(&m_IntegrationAllowed, __ATOMIC_ACQUIRE))
        return;
    if (!m_IntegrationMutex.TryLock())
        return;
    const double start = GetTimeSinceStartup();
    // Records are integrated in insertion order. The first unfinished record stops the loop, so
    // none are skipped. The budget is checked after each record, so at least one is processed, and
    // it is in the units of GetTimeSinceStartup.
    while (!m_ThreadedObjects.empty())
    {
        ThreadedObjectList::iterator record = m_ThreadedObjects.begin();
        if (!record->completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        Object* object = record->object;
        m_ThreadedObjectIndex.erase(record->instanceID);
        m_ThreadedObjects.erase(record);
        SignalIfDrained();
        if (object != nullptr)
        {
            IntegrateObjectAndUnlock(object);
            // IntegrateObjectAndUnlock released the lock. If integration has been turned off or
            // the lock is busy, this returns without unlocking, because the lock is no longer
            // held.
            if (!__atomic_load_n(&m_IntegrationAllowed, __ATOMIC_ACQUIRE) || !m_IntegrationMutex.TryLock())
                return;
        }
        if (GetTimeSinceStartup() - start > double(timeBudget))
            break;
    }
    m_IntegrationMutex.Unlock();
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return !m_ThreadedObjects.empty();
}

int PersistentManager::GetThreadedObjectCount()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return int(m_ThreadedObjects.size());
}

void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    // This ignores m_IntegrationAllowed and empties every completed record in one pass.
    Mutex::AutoLock integration(m_IntegrationMutex);
    // A record whose read is still running stays: the loading thread writes into it when the read ends.
    for (ThreadedObjectList::iterator it = m_ThreadedObjects.begin(); it != m_ThreadedObjects.end();)
    {
        if (!it->completed)
        {
            ++it;
            continue;
        }
        if (it->object != nullptr)
        {
            // As in IntegrateObjectAndUnlock: a copy the main thread read meanwhile stays the live one.
            Object* mapped = Object::LookupObjectByInstanceIDLocked(it->instanceID);
            if (mapped != nullptr && mapped != it->object)
                DeleteObjectInternal(it->object);
            else
                queue.Add(*it->object);
        }
        m_ThreadedObjectIndex.erase(it->instanceID);
        it = m_ThreadedObjects.erase(it);
    }
    SignalIfDrained();
}

// The caller must hold m_IntegrationMutex. The signal wakes AllowIntegrationAndWait.
void PersistentManager::SignalIfDrained()
{
    if (m_ThreadedObjects.empty())
        m_IntegrationDrained.Signal();
}

void PersistentManager::AwakeQueueAfterThreadedLoad(AwakeFromLoadQueue& queue)
{
    queue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
}

// Completed records are extracted, registered as loaded objects, and then awakened in queue order
// with the loading-thread flag.
void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAllocId);
    ExtractAwakeFromLoadQueue(queue);
    queue.RegisterLoadedObjects();
    AwakeQueueAfterThreadedLoad(queue);
}

// PathNamePersistentManager

int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    Lock();
    // The key is lowercased, so paths that differ only in case share one index, and m_Paths keeps
    // the first spelling. A new path also gets a file slot. The result is -1 for an absent path
    // when create is false.
    const std::string key = ToLower(path);
    auto it = m_IndexByLowerCasePath.find(key);
    int index = -1;
    if (it != m_IndexByLowerCasePath.end())
        index = it->second;
    else if (create)
    {
        index = int(m_Paths.size());
        m_Paths.push_back(path);
        m_IndexByLowerCasePath[key] = index;
        AddFileSlot();
    }
    Unlock();
    return index;
}

std::string PathNamePersistentManager::PathIndexToPathName(int index)
{
    Lock();
    // An index out of range gives an empty path.
    std::string path = index >= 0 && size_t(index) < m_Paths.size() ? m_Paths[size_t(index)] : std::string();
    Unlock();
    return path;
}
