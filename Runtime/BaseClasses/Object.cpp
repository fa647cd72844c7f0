// Object identity and lifetime: construction, instance IDs and the instance-ID map, creation by class ID, lookup
// (with loading through the persistent manager), deletion, the object-creation lock and the managed wrapper link.
#include "Runtime/BaseClasses/Object.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EventList.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/BaseClasses/ScriptingObjectHooks.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Guarded by the object-creation lock wherever another thread may touch them.
InstanceIDMap* gInstanceIDMap = nullptr;
// Runtime counter, lowered by 2 before each use, so runtime objects take descending IDs below it;
// CleanupObjectCore resets it here, so a restarted core hands out the same IDs again.
int32_t gLowestInstanceID = kRuntimeInstanceIDStart;

// Main thread only.
bool gDisableImmediateDestruction = false;
// While null, every load path below answers null, false or 0 instead of reading a file.
PersistentObjectSource* gPersistentObjectSource = nullptr;
// Any hook in the table may be null; SetCachedScriptingObject checks each one before calling it.
ScriptingObjectHooks gScriptingObjectHooks;
Object::DisplayTypeNameFunction* gDisplayTypeNameFunction = nullptr;

// Constructed on first use, which happens before any start-up initialiser can lock it; lives until process exit.
Mutex& CreateObjectLock()
{
    // Allocated and never deleted, so the mutex survives static destruction and stays usable by
    // code that runs during process exit.
    static Mutex* lock = new Mutex();
    return *lock;
}

// The object core's start-up initialiser (order 0) and its clean-up.
void* gObjectCoreRegistration = RegisterInitializeAndCleanupCallbacks(nullptr, &InitializeObjectCore,
                                                                      &CleanupObjectCore, 0);

// Insertion paths go through here and start the core if it is not running yet; lookups read
// gInstanceIDMap directly and answer null instead.
InstanceIDMap& Map()
{
    if (gInstanceIDMap == nullptr)
        InitializeObjectCore();
    return *gInstanceIDMap;
}
} // namespace

// Object core start-up and shut-down

void InitializeObjectCore()
{
    // Constructing the lock first means it already exists before anything below, or any later
    // caller, locks it.
    CreateObjectLock();
    CreateClassRegistryTables();
    // Only the map is guarded; a second call leaves an existing map and its entries untouched.
    if (gInstanceIDMap == nullptr)
    {
        // Room for half the starting buckets keeps the table at exactly 131072 buckets until it must grow.
        gInstanceIDMap = NewWithObjectLabel<InstanceIDMap>(kMemBaseObjectId,
                                                           size_t(kInstanceIDMapStartingBuckets / 2 - 1));
        // The empty key must be set before the first insert, and the deleted key before the first
        // erase; neither value can ever be stored as an instance ID.
        gInstanceIDMap->set_empty_key(kInstanceIDMapEmptyKey);
        gInstanceIDMap->set_deleted_key(kInstanceIDMapDeletedKey);
        // Grow past half full; shrink (on the first insertion after an erase) below a fifth.
        gInstanceIDMap->set_resizing_parameters(0.2f, 0.5f);
    }
    CreateEventManager();
}

// Frees only the map's table and not the objects still listed in it; afterwards lookups return
// null and the next insertion rebuilds the core through Map().
void CleanupObjectCore()
{
    // DeleteWithObjectLabel ignores null, so a second clean-up is harmless.
    DeleteWithObjectLabel(gInstanceIDMap, kMemBaseObjectId);
    gInstanceIDMap = nullptr;
    gLowestInstanceID = kRuntimeInstanceIDStart;
    DestroyEventManager();
    DestroyClassRegistryTables();
}

// May be null before start-up; unlike Map(), this does not initialise the core.
InstanceIDMap* GetInstanceIDMap()
{
    return gInstanceIDMap;
}

void SetPersistentObjectSource(PersistentObjectSource* source)
{
    gPersistentObjectSource = source;
}

PersistentObjectSource* GetPersistentObjectSource()
{
    return gPersistentObjectSource;
}

void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks)
{
    gScriptingObjectHooks = hooks;
}

const ScriptingObjectHooks& GetScriptingObjectHooks()
{
    return gScriptingObjectHooks;
}

// Construction and identity

Object::Object(MemoryLabel label, CreationMode)
    : m_InstanceID(0), m_Bits(0), m_EventIndex(nullptr), m_MonoReference(0), m_CachedScriptingObject(nullptr)
{
    // The label keeps only its low 13 bits; the instance ID and class-ID bits stay 0 until the
    // object is registered.
    m_Bits = uint32_t(label) & kLabelMask;
    // The allocator serving the label is asked about this object's own storage address.
    if (ObjectMemoryHasAllocationHeader(this, label))
        m_Bits |= kAllocationHeaderBit;
}

Object::~Object()
{
    // Unbinding clears the managed wrapper's cached pointer and frees the GC handle, so the
    // wrapper is left without a link to the object being destroyed.
    if (m_CachedScriptingObject != nullptr)
        SetCachedScriptingObject(nullptr);
}

void Object::SetHideFlags(int flags)
{
    // Only 4 bits are kept, e.g. flags 0x13 stores 3 in bits 15-18; the other fields of m_Bits are
    // preserved.
    m_Bits = (m_Bits & ~uint32_t(kHideFlagsMask)) | ((uint32_t(flags) & 0xF) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~uint32_t(kPersistentBit);
}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

bool Object::IsDerivedFrom(int classID) const
{
    return ClassDerivesFrom(GetClassID(), classID);
}

void Object::SetInstanceIDAndClass(int instanceID)
{
    m_InstanceID = instanceID;
    // Keeps bits 0-19 (label, header bit, hide flags, persistent) and replaces bits 20-31 with the
    // virtual QueryClassID, so class IDs must fit in 12 bits.
    m_Bits = (m_Bits & ((1u << kClassIDShift) - 1)) | (uint32_t(QueryClassID()) << kClassIDShift);
}

// Object has no fields, so the base transfer hooks do nothing.
void Object::VirtualRedirectTransfer(BinaryWriteTransfer&) {}
void Object::VirtualRedirectTransfer(BinaryReadTransfer&) {}
void Object::VirtualRedirectTransfer(RemapPPtrTransfer&) {}
void Object::VirtualRedirectTransfer(TypeTreeTransfer&) {}

// Instance IDs

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    // The AutoLock releases the lock when the function returns.
    Mutex::AutoLock lock(CreateObjectLock());
    return AllocateAndAssignInstanceIDNoLock(object);
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    InstanceIDMap& map = Map();
    // Decrement before use: after SkipStartupInstanceIDs sets -10000, the next objects get -10002,
    // then -10004.
    gLowestInstanceID -= 2;
    object->SetInstanceIDAndClass(gLowestInstanceID);
    map.insert(InstanceIDMap::value_type(gLowestInstanceID, object));
    return object;
}

void Object::InsertInstanceIDNoLock(Object* object)
{
    // The ID must already be stored on the object, by SetInstanceIDAndClass or by loading.
    const int instanceID = object->GetInstanceID();
    // 0 names no object and the map reserves -1 and -2 as its empty and deleted keys: entering them would corrupt
    // the table. Odd IDs never name an object.
    if ((instanceID & 1) != 0 || instanceID == 0 || instanceID == kInstanceIDMapDeletedKey)
    {
        // The object keeps its ID but stays out of the map, so lookups will not find it.
        ErrorString(FormatString("Object with the invalid instance ID %d cannot be registered", instanceID));
        return;
    }
    // If the ID is already mapped, the older entry stays and PreCleanupObject will later leave it
    // alone for this object.
    Map().insert(InstanceIDMap::value_type(instanceID, object));
}

void Object::InsertInstanceID(Object* object)
{
    Mutex::AutoLock lock(CreateObjectLock());
    InsertInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDOfLoadedObject(Object* object)
{
    // Keeps the loaded ID and only refreshes the class bits; no lock is taken here.
    object->SetInstanceIDAndClass(object->GetInstanceID());
    InsertInstanceIDNoLock(object);
}

void Object::SkipStartupInstanceIDs()
{
    Mutex::AutoLock lock(CreateObjectLock());
    // Only ever lowers the counter, so IDs already handed out below -10000 are never reused.
    if (gLowestInstanceID > kRuntimeInstanceIDAfterStartup)
        gLowestInstanceID = kRuntimeInstanceIDAfterStartup;
}

Object* Object::CreateObjectOfClass(int classID, int instanceID, MemoryLabel label, CreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    // Abstract classes pass this test; their factory returns null, which the check below catches.
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // A caller-supplied ID is stored as is; with a mode other than kCreateNoLock or kCreateDefault
    // it is not entered in the map. With ID 0, every mode except kCreateNoLock takes the lock.
    if (instanceID != 0)
    {
        object->SetInstanceIDAndClass(instanceID);
        if (mode == kCreateNoLock)
            InsertInstanceIDNoLock(object);
        else if (mode == kCreateDefault)
            InsertInstanceID(object);
    }
    else if (mode == kCreateNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}

// Lookup

Object* Object::LookupObjectByInstanceID(int instanceID)
{
    // Takes no lock: main thread only, or a caller that already holds the object-creation lock.
    if (gInstanceIDMap == nullptr)
        return nullptr;
    InstanceIDMap::const_iterator it = gInstanceIDMap->find(instanceID);
    return it != gInstanceIDMap->end() ? it->second : nullptr;
}

Object* Object::LookupObjectByInstanceIDLocked(int instanceID)
{
    Mutex::AutoLock lock(CreateObjectLock());
    return LookupObjectByInstanceID(instanceID);
}

Object* Object::LookupObjectByInstanceIDThreadSafe(int instanceID)
{
    // On the main thread, InstanceIDToObject may load the object from its file.
    if (CurrentThreadIsMainThread())
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = LookupObjectByInstanceIDLocked(instanceID);
    // Negative IDs belong to runtime objects, which cannot be read from a file, so a miss for them
    // is final.
    if (object != nullptr || instanceID < 0 || gPersistentObjectSource == nullptr)
        return object;
    return gPersistentObjectSource->ReadObjectOnLoadingThread(instanceID);
}

Object* InstanceIDToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::LookupObjectByInstanceID(instanceID);
    if (object != nullptr)
        return object;
    // Negative IDs reach this call and get null back.
    return LoadObjectFromPersistentManager(instanceID);
}

Object* LoadObjectFromPersistentManager(int instanceID)
{
    if (instanceID <= 0 || gPersistentObjectSource == nullptr)
        return nullptr;
    return gPersistentObjectSource->LoadFromFile(instanceID);
}

bool IsInstanceIDLoadedOrLoadable(int instanceID)
{
    // A runtime ID counts only while its object is mapped; file-backed IDs also count if the
    // source can provide them.
    if (Object::LookupObjectByInstanceID(instanceID) != nullptr)
        return true;
    if (instanceID <= 0 || gPersistentObjectSource == nullptr)
        return false;
    return gPersistentObjectSource->IsObjectAvailable(instanceID);
}

void RemoveLoadedInstanceIDs(int* instanceIDs, int count)
{
    if (gInstanceIDMap == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Example: {4, 6, 0} with only 6 mapped becomes {4, 0, 0}.
        if (instanceIDs[i] != 0 && gInstanceIDMap->find(instanceIDs[i]) != gInstanceIDMap->end())
            instanceIDs[i] = 0;
    }
}

void InstanceIDToFileAndLocalID(int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    if (gPersistentObjectSource == nullptr || instanceID == 0)
    {
        // No source or ID 0 resets the identifier to its default value.
        identifier = LocalSerializedObjectIdentifier();
        return;
    }
    identifier = gPersistentObjectSource->InstanceIDToLocalIdentifierInFile(instanceID);
}

void FileAndLocalIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    instanceID = gPersistentObjectSource ? gPersistentObjectSource->LocalIdentifierInFileToInstanceID(identifier) : 0;
}

namespace
{
// Hands every live object of the class (or a class derived from it) to `visit` with its instance ID; returns how
// many there were.
template<class Visit>
int VisitObjectsOfDerivedClass(int classID, Visit visit)
{
    if (gInstanceIDMap == nullptr)
        return 0;
    int count = 0;
    // Walks the whole map with no lock, so the cost grows with the number of live objects; null
    // entries are skipped.
    for (const auto& entry : *gInstanceIDMap)
    {
        // ClassDerivesFrom answers false for class IDs at or above kClassSlotCount, so such
        // objects are never counted.
        if (entry.second == nullptr || !Object::ClassDerivesFrom(entry.second->GetClassID(), classID))
            continue;
        ++count;
        visit(entry.first, entry.second);
    }
    return count;
}
} // namespace

int Object::FindInstanceIDsOfDerivedClass(int classID, std::vector<int>* output, bool sorted)
{
    // Output is appended to, never cleared; start marks where the new entries begin, so only they
    // are sorted and earlier contents keep their order.
    const size_t start = output ? output->size() : 0;
    // With a null output the visitor does nothing and only the count is produced.
    const int count = VisitObjectsOfDerivedClass(classID, [output](int instanceID, Object*) {
        if (output)
            output->push_back(instanceID);
    });
    if (output && sorted)
        std::sort(output->begin() + long(start), output->end());
    return count;
}

int Object::FindObjectsOfDerivedClass(int classID, std::vector<Object*>* output, bool sorted)
{
    const size_t start = output ? output->size() : 0;
    const int count = VisitObjectsOfDerivedClass(classID, [output](int, Object* object) {
        if (output)
            output->push_back(object);
    });
    if (output && sorted)
    {
        // Runtime objects have negative IDs, so they sort ahead of file-backed ones.
        std::sort(output->begin() + long(start), output->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
    return count;
}

// Deletion

void Object::PreCleanupObject(Object* object)
{
    // The event fires while the object still has its ID and is still mapped, so callbacks can look
    // it up.
    object->InvokeEvent(kWillDestroyEvent);
    ReleaseEventList(object->m_EventIndex);
    // Clearing the pointer keeps a later cleanup from releasing the same list twice.
    object->m_EventIndex = nullptr;
    if (gInstanceIDMap != nullptr && object->m_InstanceID != 0)
    {
        InstanceIDMap::iterator it = gInstanceIDMap->find(object->m_InstanceID);
        // Only the entry that maps to this object: a duplicate ID kept the object mapped first.
        if (it != gInstanceIDMap->end() && it->second == object)
            gInstanceIDMap->erase(it);
    }
    // An ID of 0 makes a repeated PreCleanupObject skip the map.
    object->m_InstanceID = 0;
}

void DeleteObjectMemory(Object* object)
{
    if (object == nullptr)
        return;
    // The label is read first because it lives in m_Bits, which the destructor destroys.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeObjectMemory(object, label);
}

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    Object::PreCleanupObject(object);
    DeleteObjectMemory(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // Detaching happens before the lock is taken; only persistent objects have a file to leave.
    if (object->IsPersistent() && gPersistentObjectSource != nullptr)
        gPersistentObjectSource->DetachObjectFromFile(object->GetInstanceID(), 1);
    // The lock stays held through cleanup and freeing, so no thread holding the lock can find the
    // object in the map once its memory is freed.
    Mutex::AutoLock lock(CreateObjectLock());
    DeleteObjectInternal(object);
}

void LockObjectCreation()
{
    // No scope guard: every call needs a matching UnlockObjectCreation.
    CreateObjectLock().Lock();
}

void UnlockObjectCreation()
{
    CreateObjectLock().Unlock();
}

void SetDisableImmediateDestruction(bool disable)
{
    gDisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestruction;
}

// Managed wrapper

void Object::SetCachedScriptingObject(MonoObject* object)
{
    if (object != nullptr)
    {
        // Without a gcHandleNew hook the handle stays 0, and the unbind path below then skips
        // gcHandleFree.
        m_MonoReference = gScriptingObjectHooks.gcHandleNew ? gScriptingObjectHooks.gcHandleNew(object, true) : 0;
        m_CachedScriptingObject = object;
        return;
    }
    // Unbinding an object that has no wrapper does nothing.
    if (m_CachedScriptingObject == nullptr)
        return;
    if (gScriptingObjectHooks.setCachedPtr)
        gScriptingObjectHooks.setCachedPtr(m_CachedScriptingObject, nullptr);
    if (m_MonoReference != 0 && gScriptingObjectHooks.gcHandleFree)
        gScriptingObjectHooks.gcHandleFree(m_MonoReference);
    m_MonoReference = 0;
    m_CachedScriptingObject = nullptr;
}

std::string Object::ToDisplayString(const Object* object)
{
    if (object == nullptr)
        return "null";
    // Without a hook, the type name is the prefix plus the registered class name; an unregistered
    // class leaves only the prefix.
    std::string typeName = gDisplayTypeNameFunction ? gDisplayTypeNameFunction(object)
                                                    : "CorvaneEngine." + object->GetClassName();
    // Example: an object named Cube gives "Cube (" then the type name and ")".
    return FormatString("%s (%s)", object->GetName(), typeName.c_str());
}

void Object::SetDisplayTypeNameFunction(DisplayTypeNameFunction* function)
{
    // Passing null brings back the built-in type name.
    gDisplayTypeNameFunction = function;
}
