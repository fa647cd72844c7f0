// The class registry: class records by ID and by name, the registered set and the derivation matrix, and the
// per-class callback table that drives class registration, initialisation and clean-up.
#include "Runtime/BaseClasses/ClassRegistry.h"

#include <map>
#include <string_view>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// One slot per class ID in the callback table; a slot that was never filled stays all null and is
// skipped by every caller.
struct ClassCallbacks
{
    ClassCallbackFunction* registerClass = nullptr;
    ClassCallbackFunction* initialize = nullptr;
    ClassCallbackFunction* postInitialize = nullptr;
    ClassCallbackFunction* cleanup = nullptr;
};

// Main thread, start-up and shut-down only; read-only in between (the derivation test is read from any thread).
struct ClassRegistryTables
{
    // Owns the records: DestroyClassRegistryTables frees each one. Being an ordered map, iteration
    // runs in ascending class ID.
    std::map<int, ClassRecord*> classes;
    // Keys point at the text held by the class record.
    std::map<std::string_view, int> names;
};

// Created on demand by Tables() or CreateClassRegistryTables; the lookups below never create it
// and answer not-found while it is null.
ClassRegistryTables* gTables = nullptr;
// Indexed by class ID and grown to fit by RegisterClassCallbacks; freed by
// CallCleanupClassCallbacks.
std::vector<ClassCallbacks>* gCallbacks = nullptr;

// Bit i: class i registered. Bit (B + kClassSlotCount * D): class D is B or derives from it.
std::vector<uint32_t> gRegisteredSet;
// kClassSlotCount squared bits, packed into 32-bit words and rounded up. Example: Texture2D (28)
// deriving from Texture (27) is bit 27 + kClassSlotCount * 28.
std::vector<uint32_t> gDerivationMatrix;

const std::string kEmptyString;

// Creates the tables on first use, so registration works even before the object core's start-up
// has run.
ClassRegistryTables& Tables()
{
    if (gTables == nullptr)
        CreateClassRegistryTables();
    return *gTables;
}

// Word index >> 5, bit index & 31: index 70 is bit 6 of word 2.
inline void SetBit(std::vector<uint32_t>& bits, size_t index)
{
    bits[index >> 5] |= 1u << (index & 31);
}

inline bool TestBit(const std::vector<uint32_t>& bits, size_t index)
{
    return (bits[index >> 5] >> (index & 31)) & 1u;
}

// Resizes only when a size is wrong, so bits already set survive; after DestroyClassRegistryTables
// has cleared both sets, the next call brings them back zeroed.
void EnsureBitSets()
{
    const size_t slots = kClassSlotCount;
    if (gDerivationMatrix.size() != (slots * slots + 31) / 32)
        gDerivationMatrix.assign((slots * slots + 31) / 32, 0);
    if (gRegisteredSet.size() != (slots + 31) / 32)
        gRegisteredSet.assign((slots + 31) / 32, 0);
}

// A class's row depends only on its ancestors, which are registered before it, so a late registration can fill
// its own row without touching the others.
void SetDerivationRow(const ClassRecord* record)
{
    const int id = record->classID;
    if (id < 0 || id >= kClassSlotCount)
        return;
    EnsureBitSets();
    SetBit(gRegisteredSet, size_t(id));
    // The walk starts at the record itself, so every registered class counts as deriving from
    // itself; bases outside the slot range are skipped.
    for (const ClassRecord* r = record; r != nullptr; r = r->base)
    {
        if (r->classID >= 0 && r->classID < kClassSlotCount)
            SetBit(gDerivationMatrix, size_t(r->classID) + size_t(kClassSlotCount) * size_t(id));
    }
}
} // namespace

void CreateClassRegistryTables()
{
    if (gTables == nullptr)
        gTables = NewWithObjectLabel<ClassRegistryTables>(kMemBaseObjectId);
    EnsureBitSets();
}

// The name keys are views into the records' names, so both maps go with the records. Clearing the
// bit sets makes ClassDerivesFrom answer false until they are rebuilt.
void DestroyClassRegistryTables()
{
    if (gTables != nullptr)
    {
        for (auto& entry : gTables->classes)
            DeleteWithObjectLabel(entry.second, kMemBaseObjectId);
        DeleteWithObjectLabel(gTables, kMemBaseObjectId);
        gTables = nullptr;
    }
    gDerivationMatrix.clear();
    gRegisteredSet.clear();
}

void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction* factory,
                           bool isAbstract)
{
    // A repeated ID returns silently before any check, so the first registration wins;
    // RegisterUnbuiltEngineClasses relies on this to keep the factories of classes registered
    // earlier.
    ClassRegistryTables& tables = Tables();
    if (tables.classes.count(classID) != 0)
        return;
    if (classID < 0 || classID >= kClassSlotCount || name == nullptr)
    {
        ErrorString(FormatString("ClassID: %d cannot be registered: class IDs lie between 0 and %d", classID,
                                 kClassSlotCount - 1));
        return;
    }
    // Names are unique: a second class under a taken name would make name lookups ambiguous.
    if (tables.names.count(std::string_view(name)) != 0)
    {
        ErrorString(FormatString("The class name %s of ClassID: %d is already registered", name, classID));
        return;
    }

    ClassRecord* record = NewWithObjectLabel<ClassRecord>(kMemBaseObjectId);
    // The base is resolved here and never again (BuildClassDerivationMatrix walks these same
    // pointers), so it must be registered first; an unknown base ID leaves the record without one.
    auto base = tables.classes.find(baseClassID);
    record->base = base != tables.classes.end() ? base->second : nullptr;
    record->factory = factory;
    record->classID = classID;
    record->className = name;
    record->size = size;
    record->isAbstract = isAbstract;
    tables.classes[classID] = record;
    tables.names[std::string_view(record->className)] = classID;
    SetDerivationRow(record);
}

void Object::RegisterObjectClass()
{
    RegisterClass(ClassID(Object), -1, "Object", int(sizeof(Object)), nullptr, true);
}

const ClassRecord* Object::FindClassRecord(int classID)
{
    if (gTables == nullptr)
        return nullptr;
    auto it = gTables->classes.find(classID);
    return it != gTables->classes.end() ? it->second : nullptr;
}

// Unknown IDs, and any ID before the tables exist, give the empty string, which has static
// lifetime so the reference stays valid.
const std::string& Object::ClassIDToString(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->className : kEmptyString;
}

// -1 for a null name, an unknown name or no tables.
int Object::StringToClassID(const char* name)
{
    if (gTables == nullptr || name == nullptr)
        return -1;
    auto it = gTables->names.find(std::string_view(name));
    return it != gTables->names.end() ? it->second : -1;
}

int Object::StringToClassID(const std::string& name)
{
    if (gTables == nullptr)
        return -1;
    auto it = gTables->names.find(std::string_view(name));
    return it != gTables->names.end() ? it->second : -1;
}

// An unknown class and a class without a base both give 0, the same answer as for a class whose
// base is Object (class 0).
int Object::GetSuperClassID(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->base ? record->base->classID : 0;
}

bool Object::ClassDerivesFrom(int classID, int baseClassID)
{
    // The unsigned casts turn negative IDs into large values, so one comparison rejects both ends.
    // Before the matrix exists, every answer is false.
    if (uint32_t(classID) >= uint32_t(kClassSlotCount) || uint32_t(baseClassID) >= uint32_t(kClassSlotCount) ||
        gDerivationMatrix.empty())
        return false;
    return TestBit(gDerivationMatrix, size_t(baseClassID) + size_t(kClassSlotCount) * size_t(classID));
}

// Appends without clearing output, in ascending class ID; the base itself is included when it
// qualifies, since a class derives from itself.
void Object::FindAllDerivedClasses(int baseClassID, std::vector<int>& output, bool onlyConcrete)
{
    if (gTables == nullptr)
        return;
    for (const auto& entry : gTables->classes)
    {
        if (onlyConcrete && entry.second->isAbstract)
            continue;
        if (ClassDerivesFrom(entry.first, baseClassID))
            output.push_back(entry.first);
    }
}

void RegisterClassCallbacks(int classID, ClassCallbackFunction* registerClass, ClassCallbackFunction* initialize,
                            ClassCallbackFunction* postInitialize, ClassCallbackFunction* cleanup)
{
    if (classID < 0)
        return;
    if (gCallbacks == nullptr)
        gCallbacks = NewWithObjectLabel<std::vector<ClassCallbacks>>(kMemBaseObjectId);
    if (gCallbacks->size() <= size_t(classID))
        gCallbacks->resize(size_t(classID) + 1);
    ClassCallbacks& entry = (*gCallbacks)[size_t(classID)];
    // Reported in fatal mode; if reporting returns, the assignments below overwrite the earlier
    // entry.
    if (entry.registerClass || entry.initialize || entry.postInitialize || entry.cleanup)
    {
        ReportMessage(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID).c_str(),
                      0, "", __LINE__, kModeFatal);
    }
    entry.registerClass = registerClass;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

void BuildClassDerivationMatrix()
{
    // Both sets are zeroed and rebuilt from scratch; with no tables they stay all zero.
    gDerivationMatrix.assign((size_t(kClassSlotCount) * kClassSlotCount + 31) / 32, 0);
    gRegisteredSet.assign((size_t(kClassSlotCount) + 31) / 32, 0);
    if (gTables == nullptr)
        return;
    for (int i = 0; i < kClassSlotCount; ++i)
    {
        const ClassRecord* record = Object::FindClassRecord(i);
        if (record == nullptr)
            continue;
        SetBit(gRegisteredSet, size_t(i));
        // Bit j of row i is set when class j lies on the base chain of class i, the class itself
        // included. Example: Texture2D's chain 28, 27, 130, 18, 0 sets five bits in row 28.
        for (int j = 0; j < kClassSlotCount; ++j)
        {
            const ClassRecord* other = Object::FindClassRecord(j);
            if (other == nullptr)
                continue;
            for (const ClassRecord* r = record; r != nullptr; r = r->base)
            {
                if (r == other)
                {
                    SetBit(gDerivationMatrix, size_t(j) + size_t(kClassSlotCount) * size_t(i));
                    break;
                }
            }
        }
    }
}

void InitializeAllClasses()
{
    Tables();
    // A register function may register further callbacks: re-read the size every step.
    for (size_t i = 0; gCallbacks != nullptr && i < gCallbacks->size(); ++i)
    {
        ClassCallbackFunction* registerClass = (*gCallbacks)[i].registerClass;
        if (registerClass)
            registerClass();
    }
    // Runs after the callbacks, so classes built into the program are already registered with
    // their factories and the table only fills the gaps.
    RegisterUnbuiltEngineClasses();
    BuildClassDerivationMatrix();
}

namespace
{
// Calls the chosen one of the four callbacks for each slot in ascending class ID; since the size
// is re-read each step, slots added by a callback are visited too.
template<class Member>
void CallEach(Member member)
{
    if (gCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gCallbacks->size(); ++i)
    {
        ClassCallbackFunction* function = (*gCallbacks)[i].*member;
        if (function)
            function();
    }
}
} // namespace

void CallInitializeClassCallbacks()
{
    CallEach(&ClassCallbacks::initialize);
}

void CallPostInitializeClassCallbacks()
{
    CallEach(&ClassCallbacks::postInitialize);
}

void CallCleanupClassCallbacks()
{
    CallEach(&ClassCallbacks::cleanup);
    // Freed after the calls; a later RegisterClassCallbacks starts a new, empty table.
    DeleteWithObjectLabel(gCallbacks, kMemBaseObjectId);
    gCallbacks = nullptr;
}
