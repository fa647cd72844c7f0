// Unloading unused assets: every loaded object that nothing in use can reach any more (from the scene's components,
// objects flagged to survive, the game managers and, when asked, the managed heap) is deleted. Assets that came from
// serialized files keep their file identity, so a later reference loads them again. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectAllocation.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

class Component;
class Object;

enum UnloadUnusedAssetsOptions
{
    kUnloadAssetsDefault = 0,
    // Objects reachable from the managed heap (statics, script instances, coroutines) are kept too.
    kUnloadAssetsScanManagedHeap = 1,
};

// Lists, marks and deletes, then lets the persistent manager close its unused files and prints what went away and
// how long each phase took.
void UnloadUnusedAssets(int options);

// One run of the collector. UnloadUnusedAssets drives it phase by phase; the phases are public so that benchmarks
// can time the marking alone. Everything it allocates lives under TempAlloc and only for the run.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    // An entry's word: class ID in the low bits, then the mark and the object's persistent flag.
    enum : uint32_t
    {
        kClassIDMask = (1u << 29) - 1,
        kMarkedBit = 1u << 29,
        kPersistentBit = 1u << 30,
    };
    // The instance ID rides in what would be padding: the mapping and deletion need it without touching the object.
    struct Entry
    {
        Object* object;
        uint32_t bits;
        int32_t instanceID;
    };

    // Positive instance IDs up to this (exclusive) map through a direct table; above it everything goes through the
    // hash map.
    static const int kDirectTableLimit = 64000;

    explicit GenericSlowGarbageCollector(bool scanManagedHeap);
    ~GenericSlowGarbageCollector() override;
    GenericSlowGarbageCollector(const GenericSlowGarbageCollector&) = delete;
    GenericSlowGarbageCollector& operator=(const GenericSlowGarbageCollector&) = delete;

    // Phase 1: one entry per loaded object, classified; roots are marked and, unless leaves, queued for scanning.
    // Scene game objects and transforms are left out: they are never unloaded here and are reached through their
    // components. Returns the number of loaded objects seen.
    int FindLiveObjects();
    // Phase 2: instance ID to entry index for every entry not yet marked.
    void CreateObjectMapping();
    // Phase 3: the game managers, the managed heap's statics (when scanned), then everything reachable.
    void MarkObjects();
    // Phase 4: the script objects among the unmarked are told first, then every unmarked object that still exists is
    // deleted in one batch (not detached from its file). Returns how many were deleted.
    int DeleteObjects();

    // The remap visitor's functor: marks the referenced ID and leaves the reference as it is.
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;
    // Marks the entry of the ID and queues it for scanning unless it is a leaf; nothing for 0, for an ID without an
    // entry (roots, scene game objects and transforms, objects that are not loaded) and for an entry already marked.
    void MarkInstanceID(int instanceID);
    void MarkObject(Object* object);
    // Follows the references of one entry's object (by direct field access for the common classes, otherwise through
    // its reference-remap transfer).
    void ScanObject(int index);

    // Objects of leaf classes hold no reference that should keep anything alive: marked, never scanned.
    static bool IsLeafClass(int classID);

    // Queries for tests and benchmarks.
    size_t GetEntryCount() const { return m_Entries.size(); }
    bool UsesDirectTable() const { return m_UseDirectTable; }
    int CountMarked() const;

private:
    typedef google::dense_hash_map<int32_t, int32_t, InstanceIDHashFunctor, std::equal_to<int32_t>,
                                   ObjectLabelAllocator<std::pair<const int32_t, int32_t>, kMemTempAllocId>>
        EntryMap;

    // A mapping slot holds the entry index and, once marked, kSlotMarked.
    enum : int32_t
    {
        kSlotMarked = 1 << 30,
        kSlotIndexMask = kSlotMarked - 1,
    };

    void AddEntry(Object& object);
    // The mapping's slot of the ID; null when the ID has no entry in the mapping.
    int32_t* FindSlot(int instanceID);
    void ScanGameObject(Object& object);
    void ScanTransform(Object& object);
    void ScanScript(Object& object);
    void ScanSerializedReferences(Object& object);
    static void MarkManagedObjects(ScriptingObjectPtr* objects, int count, void* userData);

    dynamic_array<Entry> m_Entries;
    dynamic_array<int32_t> m_Stack;
    EntryMap m_Map;
    // Indexed by positive instance ID; -1 where no entry exists. Empty when the hash map takes every ID.
    dynamic_array<int32_t> m_DirectTable;
    bool m_UseDirectTable = false;
    RemapPPtrTransfer m_Transfer;
    bool m_ScanManagedHeap;
    bool m_ScriptIsComponent;
    void* m_LivenessState = nullptr;
    std::vector<ScriptingObjectPtr> m_Coroutines;
};
