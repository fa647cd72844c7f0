// Object: the base of every engine object. Instance IDs and the process-wide instance-ID map, the class registry's
// queries, creation by class ID, deletion, the event list and the link to the managed wrapper.
//
// Sections: class record and factories; Object (identity, virtual operations, class registry, instance IDs, lookup,
// event list, managed wrapper); declaration macros for derived classes; free functions (creation, deletion, lookup,
// the object-creation lock).
//
// Threads: everything here runs on the main thread unless it says otherwise. The object-creation lock (recursive)
// guards the instance-ID map and the runtime counter wherever another thread may touch them; lookups on the main
// thread take no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ObjectAllocation.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/SerializedObjectIdentifier.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class RemapPPtrTransfer;
class TypeTreeTransfer;
class Object;
struct ObjectEventEntry;
typedef struct _MonoObject MonoObject;

// Factory of a class: allocates the object under the label with 16-byte alignment and constructs it. Abstract
// classes have a factory that returns null.
typedef Object* ObjectFactoryFunction(MemoryLabel label, CreationMode mode);

// Callback of an object's event list: (user data, object, event code).
typedef void ObjectEventCallback(void* userData, Object* sender, int eventCode);

struct ClassRecord
{
    ClassRecord* base = nullptr; // none for Object
    ObjectFactoryFunction* factory = nullptr;
    int classID = -1;
    std::string className;
    int size = 0; // in-memory size of an instance; type trees use it to tell fields inside the object
    bool isAbstract = false;
};

class Object
{
public:
    explicit Object(MemoryLabel label, CreationMode mode = kCreateDefault);

    // Virtual operations, in slot order. Every class overrides QueryClassID and the four transfer operations.
    virtual ~Object(); // unbinds the managed wrapper
    virtual bool UnloadRuntimeResources() { return false; }
    virtual void AwakeAfterLoad(AwakeMode mode) { (void)mode; }
    // Runs on the loading thread right after the object was read.
    virtual void AwakeAfterLoadOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromBounds() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool IsLeafForReferenceScan() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemoryBytes() const { return 0; }
    virtual int QueryClassID() const { return ClassID(Object); }
    virtual bool HasInstanceSpecificLayout() const { return false; }
    // The four transfer hooks. A class implements them with one template Transfer routine (see
    // DECLARE_OBJECT_SERIALIZE). The caller of the type-tree hook opens the root node "Base" of the class name; the
    // routines themselves only transfer their base class, then their own fields.
    virtual void VirtualRedirectTransfer(BinaryWriteTransfer& transfer);
    virtual void VirtualRedirectTransfer(BinaryReadTransfer& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(TypeTreeTransfer& transfer);
    // Object serializes no fields; derived routines call Super::Transfer first.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (void)transfer;
    }

    // Identity.
    int GetInstanceID() const { return m_InstanceID; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Bits & kLabelMask); }
    // Valid once the object is registered (given its instance ID or entered into the map).
    int GetClassID() const { return int(m_Bits >> kClassIDShift); }
    const std::string& GetClassName() const;
    bool IsDerivedFrom(int classID) const;
    int GetHideFlags() const { return int((m_Bits >> kHideFlagsShift) & 0xF); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    bool HasAllocationHeader() const { return (m_Bits & kAllocationHeaderBit) != 0; }

    static int GetClassIDStatic() { return ClassID(Object); }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }

    // Class registry.
    // Registers a class; a second registration of an ID is ignored. The base must be registered first (only Object
    // itself has base -1).
    static void RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction* factory,
                              bool isAbstract);
    static void RegisterObjectClass();
    // The registration function of Object, so that derived classes' RegisterClass can call their Super's.
    static void RegisterClass() { RegisterObjectClass(); }
    static const ClassRecord* FindClassRecord(int classID);
    // Empty string for an unregistered ID.
    static const std::string& ClassIDToString(int classID);
    // -1 for an unknown name; names compare exactly.
    static int StringToClassID(const char* name);
    static int StringToClassID(const std::string& name);
    // 0 for Object and for an unregistered ID.
    static int GetSuperClassID(int classID);
    // One bit test once InitializeAllClasses has built the derivation matrix; true for the class itself. Both IDs
    // must be below kClassSlotCount (answers false otherwise).
    static bool ClassDerivesFrom(int classID, int baseClassID);
    // Appends, in ascending class-ID order, every registered class deriving from the base (the base included).
    static void FindAllDerivedClasses(int baseClassID, std::vector<int>& output, bool onlyConcrete);

    // Instance IDs.
    // Under the object-creation lock: assigns the next runtime ID, stores the class ID, enters the object in the map.
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    // Enters (instance ID, object); an existing entry for the ID is kept.
    static void InsertInstanceID(Object* object);
    static void InsertInstanceIDNoLock(Object* object);
    // Stores the class ID and enters the object; the caller holds the lock (a batch read on the loading thread).
    static void RegisterInstanceIDOfLoadedObject(Object* object);
    // Lowers the runtime counter to -10000 when it is above; called once the global managers are loaded.
    static void SkipStartupInstanceIDs();
    // A new, not yet awake object of the class, or null for an unregistered or abstract class. With an instance ID
    // of 0 a runtime ID is assigned; otherwise the given ID is stored (and entered in the map unless the loading
    // thread creates it).
    static Object* CreateObjectOfClass(int classID, int instanceID, MemoryLabel label, CreationMode mode);

    // Lookup. No lock, no loading.
    static Object* LookupObjectByInstanceID(int instanceID);
    static Object* IDToPointer(int instanceID) { return LookupObjectByInstanceID(instanceID); }
    static Object* LookupObjectByInstanceIDLocked(int instanceID);
    // Main thread: InstanceIDToObject. Other threads: a locked lookup, then a read on the calling thread.
    static Object* LookupObjectByInstanceIDThreadSafe(int instanceID);
    // Every live object whose class derives from the class ID, sorted by instance ID when asked, else in the map's
    // bucket order. Without an output only the count is computed. Returns the count.
    static int FindInstanceIDsOfDerivedClass(int classID, std::vector<int>* output, bool sorted);
    static int FindObjectsOfDerivedClass(int classID, std::vector<Object*>* output, bool sorted);
    template<class T>
    static int FindObjectsOfType(std::vector<T*>& output)
    {
        std::vector<Object*> objects;
        int count = FindObjectsOfDerivedClass(T::GetClassIDStatic(), &objects, true);
        for (Object* o : objects)
            output.push_back(static_cast<T*>(o));
        return count;
    }

    // Event 2, free the event list, leave the map, instance ID 0. The caller holds the object-creation lock.
    static void PreCleanupObject(Object* object);

    // Event list (main thread only). Newest entry first.
    void AddEventCallback(ObjectEventCallback* callback, void* userData);
    void RemoveEventCallback(ObjectEventCallback* callback, void* userData);
    bool HasEventCallback(ObjectEventCallback* callback, void* userData) const;
    void InvokeEvent(int eventCode);
    ObjectEventEntry* GetEventList() const { return m_EventIndex; }

    // Managed wrapper. Binding does not release an earlier binding: callers unbind (null) first.
    void SetCachedScriptingObject(MonoObject* object);
    MonoObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetGCHandle() const { return m_MonoReference; }

    // "null" for no object, else "name (CorvaneEngine.ClassName)"; the scripting layer may supply the type name.
    static std::string ToDisplayString(const Object* object);
    typedef std::string DisplayTypeNameFunction(const Object* object);
    static void SetDisplayTypeNameFunction(DisplayTypeNameFunction* function);

protected:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Stores the instance ID and the class ID bits; does not touch the map.
    void SetInstanceIDAndClass(int instanceID);

private:
    friend void DeleteObjectMemory(Object* object);

    enum : uint32_t
    {
        kLabelMask = 0x1FFF,
        kAllocationHeaderBit = 1u << 13,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << 15,
        kPersistentBit = 1u << 19,
        kClassIDShift = 20,
    };

    int32_t m_InstanceID;
    // 0-12 memory label, 13 allocator keeps a header, 15-18 hide flags, 19 persistent, 20-31 class ID.
    uint32_t m_Bits;
    ObjectEventEntry* m_EventIndex;
    uint32_t m_MonoReference;
    MonoObject* m_CachedScriptingObject;
};

// Declaration of a concrete class: put at the top of the class body, with the class's ID in ClassIDs.h.
#define REGISTER_DERIVED_CLASS(TYPE, PARENT) REGISTER_DERIVED_CLASS_IMPL(TYPE, PARENT, false)
#define REGISTER_DERIVED_ABSTRACT_CLASS(TYPE, PARENT) REGISTER_DERIVED_CLASS_IMPL(TYPE, PARENT, true)
#define REGISTER_DERIVED_CLASS_IMPL(TYPE, PARENT, ABSTRACT) \
public: \
    typedef PARENT Super; \
    static int GetClassIDStatic() { return ClassID(TYPE); } \
    static const char* GetClassStringStatic() { return #TYPE; } \
    static bool IsAbstractStatic() { return ABSTRACT; } \
    static Object* Produce(MemoryLabel label, CreationMode mode); \
    static void RegisterClass(); \
    int QueryClassID() const override { return ClassID(TYPE); } \
\
private:

// Definitions, in the class's .cpp: the factory and the registration function (which registers the base first).
#define IMPLEMENT_CLASS(TYPE) \
    Object* TYPE::Produce(MemoryLabel label, CreationMode mode) \
    { \
        return NewWithObjectLabel<TYPE>(label, label, mode); \
    } \
    IMPLEMENT_CLASS_REGISTRATION(TYPE)
#define IMPLEMENT_ABSTRACT_CLASS(TYPE) \
    Object* TYPE::Produce(MemoryLabel, CreationMode) { return nullptr; } \
    IMPLEMENT_CLASS_REGISTRATION(TYPE)
#define IMPLEMENT_CLASS_REGISTRATION(TYPE) \
    void TYPE::RegisterClass() \
    { \
        if (Object::FindClassRecord(Super::GetClassIDStatic()) == nullptr) \
            Super::RegisterClass(); \
        Object::RegisterClass(ClassID(TYPE), Super::GetClassIDStatic(), #TYPE, int(sizeof(TYPE)), &TYPE::Produce, \
                              TYPE::IsAbstractStatic()); \
    }

// Serialization: one template Transfer routine serves the four visitors. Declare in the class body, implement in
// the .cpp after including the visitors' headers and defining Transfer.
#define DECLARE_OBJECT_SERIALIZE() \
public: \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer); \
    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override; \
    void VirtualRedirectTransfer(BinaryReadTransfer& transfer) override; \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override; \
    void VirtualRedirectTransfer(TypeTreeTransfer& transfer) override; \
\
private:
#define IMPLEMENT_OBJECT_SERIALIZE(TYPE) \
    void TYPE::VirtualRedirectTransfer(BinaryWriteTransfer& transfer) { Transfer(transfer); } \
    void TYPE::VirtualRedirectTransfer(BinaryReadTransfer& transfer) { Transfer(transfer); } \
    void TYPE::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); } \
    void TYPE::VirtualRedirectTransfer(TypeTreeTransfer& transfer) { Transfer(transfer); }

// Creation and deletion.

// The way engine code makes a new object of a known concrete class: storage under the label, construction, a
// runtime instance ID, ResetToDefaults, then AwakeAfterLoad with the given mode.
template<class T>
T* NewObjectFromCode(AwakeMode awakeMode = kAwakeCreatedByCode, MemoryLabel label = kMemBaseObjectId)
{
    T* object = NewWithObjectLabel<T>(label, label, kCreateDefault);
    if (object == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(object);
    object->ResetToDefaults();
    object->AwakeAfterLoad(awakeMode);
    return object;
}

// Null does nothing; a persistent object is first detached from its file; then, under the lock, DeleteObjectInternal.
void DestroySingleObject(Object* object);
// PreCleanupObject, the destructor, then frees the storage under the object's label.
void DeleteObjectInternal(Object* object);
// Destructor and free only (batch deletion runs PreCleanupObject on the whole batch first).
void DeleteObjectMemory(Object* object);

void LockObjectCreation();
void UnlockObjectCreation();

// While set, immediate destruction is forbidden (engine callbacks into scripts). Main thread only.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// Lookup with loading: 0 gives null; else the mapped object, else (positive IDs only) a load through the persistent
// manager. This is the dereference of every PPtr and cached reference.
Object* InstanceIDToObject(int instanceID);
// Null for IDs of 0 or below: runtime objects cannot be loaded.
Object* LoadObjectFromPersistentManager(int instanceID);
bool IsInstanceIDLoadedOrLoadable(int instanceID);
// Sets to 0 every entry whose ID is in the map, leaving the IDs that still need loading.
void RemoveLoadedInstanceIDs(int* instanceIDs, int count);
// (0, 0) / 0 when there is no file identity.
void InstanceIDToFileAndLocalID(int instanceID, LocalSerializedObjectIdentifier& identifier);
void FileAndLocalIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID);

// Object core start-up and shut-down: the class-registry tables, the instance-ID map and the event pool. Both are
// idempotent; the object core also initialises itself on first use.
void InitializeObjectCore();
void CleanupObjectCore();
