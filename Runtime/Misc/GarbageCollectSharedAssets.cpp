// Unloading unused assets: the collector's phases (listing and classifying, the instance-ID mapping, marking with
// the per-class scans, deletion) and the call that runs them, closes the unused files and prints what it did.
//
// Marking must never load anything: every reference is read as an instance ID (CachedPtr::GetInstanceID, the remap
// visitor without write-back), never resolved.
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/Component.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
// The marking visitor's transfer options. Nothing is written back: the functor only marks.
const uint32_t kMarkTransferOptions = 0x2002000;

// Hide-flag bit of objects kept across a level load: they survive unloading even when nothing references them.
const int kHideFlagKeepAlive = 4;

// Leaf classes: textures, meshes and the tables whose references must not keep assets alive (the resource manager
// lists every resource asset; keeping them would keep all of them). 117, 142 and 149 are registered by no class of
// this build but are leaves wherever they appear.
struct LeafClassTable
{
    bool leaf[256] = {};
    constexpr LeafClassTable()
    {
        const int ids[] = {ClassID(Texture),      ClassID(Texture2D),       ClassID(Mesh),
                           ClassID(TagManager),   ClassID(RenderTexture),   ClassID(Cubemap),
                           ClassID(ScriptMapper), ClassID(MonoScript),      ClassID(ResourceManager),
                           ClassID(PreloadData),  ClassID(WebCamTexture),   117,
                           142,                   149};
        for (int id : ids)
            leaf[id] = true;
    }
};
constexpr LeafClassTable kLeafClasses;

int CountLoadedObjects()
{
    const InstanceIDMap* map = GetInstanceIDMap();
    return map != nullptr ? int(map->size()) : 0;
}

double TicksToMilliseconds(uint64_t ticks)
{
    return double(TicksToNanoseconds(ticks)) / 1000000.0;
}
} // namespace

bool GenericSlowGarbageCollector::IsLeafClass(int classID)
{
    return classID >= 0 && classID < 256 && kLeafClasses.leaf[classID];
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(bool scanManagedHeap)
    : m_Entries(kMemTempAlloc), m_Stack(kMemTempAlloc), m_DirectTable(kMemTempAlloc),
      m_Transfer(kMarkTransferOptions, false), m_ScanManagedHeap(scanManagedHeap)
{
    m_Map.set_empty_key(kInstanceIDMapEmptyKey);
    m_Transfer.SetGenerateIDFunctor(this);
    // Scripts are scanned field by field only when they are components (the script class of this build may be
    // missing or registered elsewhere in the hierarchy).
    m_ScriptIsComponent = Object::ClassDerivesFrom(ClassID(MonoBehaviour), ClassID(Component));
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector()
{
    // A run abandoned during marking still ends the managed scan it began.
    if (m_LivenessState != nullptr)
        GetScriptingHost().LivenessScanEnd(m_LivenessState);
}

// Listing and classification

int GenericSlowGarbageCollector::FindLiveObjects()
{
    const InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return 0;
    m_Entries.reserve(map->size());
    // The objects lie anywhere in memory: each is fetched a few steps before it is classified.
    const size_t kAhead = 8;
    Object* pending[kAhead];
    size_t count = 0;
    for (const auto& pair : *map)
    {
        if (pair.second == nullptr)
            continue;
        __builtin_prefetch(pair.second);
        Object*& slot = pending[count++ % kAhead];
        if (count > kAhead)
            AddEntry(*slot);
        slot = pair.second;
    }
    for (size_t i = count > kAhead ? count - kAhead : 0; i < count; ++i)
        AddEntry(*pending[i % kAhead]);
    return int(map->size());
}

void GenericSlowGarbageCollector::AddEntry(Object& object)
{
    const int classID = object.GetClassID();
    const bool persistent = object.IsPersistent();
    const bool keepAlive = (object.GetHideFlags() & kHideFlagKeepAlive) != 0;
    bool root = keepAlive;
    if (!persistent)
    {
        // Scene game objects and transforms are never unloaded here: they are reached through their components,
        // which are roots.
        if (classID == ClassID(GameObject) || classID == ClassID(Transform))
            return;
        if (classID == ClassID(MonoBehaviour))
        {
            // A script object without a game object is an asset like any other.
            root = root || (m_ScriptIsComponent && static_cast<Component&>(object).GetGameObjectInstanceID() != 0);
        }
        else
        {
            root = root || Object::ClassDerivesFrom(classID, ClassID(Component));
        }
    }
    uint32_t bits = uint32_t(classID) & kClassIDMask;
    if (persistent)
        bits |= kPersistentBit;
    if (root)
        bits |= kMarkedBit;
    m_Entries.push_back(Entry{&object, bits, object.GetInstanceID()});
    if (root && !IsLeafClass(classID))
        m_Stack.push_back(int32_t(m_Entries.size() - 1));
}

// The mapping

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    int largestPositive = 0;
    size_t nonPositive = 0;
    size_t unmarked = 0;
    for (const Entry& entry : m_Entries)
    {
        if (entry.bits & kMarkedBit)
            continue;
        ++unmarked;
        if (entry.instanceID > largestPositive)
            largestPositive = entry.instanceID;
        else if (entry.instanceID <= 0)
            ++nonPositive;
    }
    m_UseDirectTable = largestPositive < kDirectTableLimit;
    if (m_UseDirectTable)
        m_DirectTable.resize_initialized(size_t(largestPositive) + 1, -1);
    m_Map.resize(m_UseDirectTable ? nonPositive : unmarked);

    // Marked entries (the roots) stay out: a reference to a root has nothing left to do.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.bits & kMarkedBit)
            continue;
        if (m_UseDirectTable && entry.instanceID > 0)
            m_DirectTable[size_t(entry.instanceID)] = int32_t(i);
        else
            m_Map.insert(EntryMap::value_type(entry.instanceID, int32_t(i)));
    }
}

int32_t* GenericSlowGarbageCollector::FindSlot(int instanceID)
{
    if (instanceID <= 0 || !m_UseDirectTable)
    {
        if (m_Map.empty())
            return nullptr;
        EntryMap::iterator found = m_Map.find(instanceID);
        return found != m_Map.end() ? &found->second : nullptr;
    }
    if (size_t(instanceID) >= m_DirectTable.size() || m_DirectTable[size_t(instanceID)] < 0)
        return nullptr;
    return &m_DirectTable[size_t(instanceID)];
}

// Marking

void GenericSlowGarbageCollector::MarkInstanceID(int instanceID)
{
    // The hash map's empty key names no object (instance IDs are even); a damaged reference may still hold it.
    if (instanceID == 0 || instanceID == kInstanceIDMapEmptyKey)
        return;
    int32_t* slot = FindSlot(instanceID);
    if (slot == nullptr)
        return;
    // Most references lead to objects already marked: the mapping's own copy of the mark answers them without a
    // visit to the entry.
    const int32_t index = *slot & kSlotIndexMask;
    if (*slot & kSlotMarked)
        return;
    *slot |= kSlotMarked;
    Entry& entry = m_Entries[size_t(index)];
    entry.bits |= kMarkedBit;
    if (!IsLeafClass(int(entry.bits & kClassIDMask)))
    {
        // Fetched now, scanned a little later.
        __builtin_prefetch(entry.object);
        m_Stack.push_back(index);
    }
}

void GenericSlowGarbageCollector::MarkObject(Object* object)
{
    if (object != nullptr)
        MarkInstanceID(object->GetInstanceID());
}

int GenericSlowGarbageCollector::GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    MarkInstanceID(instanceID);
    return instanceID;
}

void GenericSlowGarbageCollector::MarkManagedObjects(ScriptingObjectPtr* objects, int count, void* userData)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
    ScriptingHost& host = GetScriptingHost();
    for (int i = 0; i < count; ++i)
        collector.MarkInstanceID(host.ObjectGetInstanceID(objects[i]));
}

void GenericSlowGarbageCollector::MarkObjects()
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        MarkObject(GetManagerPtrFromContext(slot));

    ScriptingHost& host = GetScriptingHost();
    if (m_ScanManagedHeap)
    {
        m_LivenessState =
            host.LivenessScanBegin(host.GetCommonClass(0), int(m_Entries.size()), &MarkManagedObjects, this);
        host.LivenessScanFromStatics(m_LivenessState);
    }

    while (!m_Stack.empty())
    {
        const int index = m_Stack.back();
        m_Stack.pop_back();
        ScanObject(index);
    }

    if (m_ScanManagedHeap)
    {
        host.LivenessScanEnd(m_LivenessState);
        m_LivenessState = nullptr;
    }
}

void GenericSlowGarbageCollector::ScanObject(int index)
{
    Object& object = *m_Entries[size_t(index)].object;
    switch (int(m_Entries[size_t(index)].bits & kClassIDMask))
    {
    case ClassID(GameObject):
        ScanGameObject(object);
        return;
    case ClassID(Transform):
        ScanTransform(object);
        return;
    case ClassID(MonoBehaviour):
        // Without the managed heap a script's references are its serialized fields.
        if (m_ScanManagedHeap && m_ScriptIsComponent)
        {
            ScanScript(object);
            return;
        }
        break;
    // Renderers, mesh filters and colliders get direct scans of their few references together with their classes;
    // until then they take the generic path like every other class.
    default:
        break;
    }
    ScanSerializedReferences(object);
}

void GenericSlowGarbageCollector::ScanGameObject(Object& object)
{
    const GameObject::Container& components = static_cast<GameObject&>(object).GetComponentContainerInternal();
    for (size_t i = 0; i < components.size(); ++i)
        MarkInstanceID(components[i].second.GetInstanceID());
}

void GenericSlowGarbageCollector::ScanTransform(Object& object)
{
    const Transform& transform = static_cast<Transform&>(object);
    MarkInstanceID(transform.GetGameObjectInstanceID());
    const Transform::TransformComList& children = transform.GetChildrenInternal();
    for (size_t i = 0; i < children.size(); ++i)
        MarkInstanceID(children[i].GetInstanceID());
    MarkInstanceID(transform.GetParentInstanceID());
}

void GenericSlowGarbageCollector::ScanScript(Object& object)
{
    Component& script = static_cast<Component&>(object);
    ScriptingHost& host = GetScriptingHost();
    MarkInstanceID(script.GetGameObjectInstanceID());
    MarkInstanceID(host.GetScriptInstanceID(host.GetBehaviourScript(script)));
    // What the script's instance and its running coroutines hold comes back through MarkManagedObjects.
    if (ScriptingObjectPtr instance = host.ManagedObjectFor(&object))
        host.LivenessScanFromObject(instance, m_LivenessState);
    m_Coroutines.clear();
    host.GetCoroutineObjects(script, m_Coroutines);
    for (ScriptingObjectPtr coroutine : m_Coroutines)
        host.LivenessScanFromObject(coroutine, m_LivenessState);
}

void GenericSlowGarbageCollector::ScanSerializedReferences(Object& object)
{
    object.VirtualRedirectTransfer(m_Transfer);
}

int GenericSlowGarbageCollector::CountMarked() const
{
    int count = 0;
    for (const Entry& entry : m_Entries)
        count += (entry.bits & kMarkedBit) != 0 ? 1 : 0;
    return count;
}

// Deletion

int GenericSlowGarbageCollector::DeleteObjects()
{
    dynamic_array<int32_t> unmarked(kMemTempAlloc);
    dynamic_array<int32_t> scripts(kMemTempAlloc);
    for (const Entry& entry : m_Entries)
    {
        if (entry.bits & kMarkedBit)
            continue;
        unmarked.push_back(entry.instanceID);
        if ((entry.bits & kClassIDMask) == uint32_t(ClassID(MonoBehaviour)))
            scripts.push_back(entry.instanceID);
    }

    // The notifications run script code, which may destroy objects: from here on objects are found again by their
    // instance IDs (never reused) instead of through the entries' pointers.
    ScriptingHost& host = GetScriptingHost();
    for (int32_t instanceID : scripts)
    {
        if (Object* script = Object::LookupObjectByInstanceID(instanceID))
            host.ScriptObjectUnloadNotification(*script);
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    objects.reserve(unmarked.size());
    for (int32_t instanceID : unmarked)
    {
        if (Object* object = Object::LookupObjectByInstanceID(instanceID))
            objects.push_back(object);
    }
    // Not detached from their files: the persistent manager loads them again when their instance IDs are asked for.
    DeleteObjectsBatch(objects.data(), objects.size());
    return int(objects.size());
}

// The whole run

void UnloadUnusedAssets(int options)
{
    const uint64_t start = GetMonotonicTicks();
    int loadedBefore = 0;
    uint64_t listed = start;
    uint64_t mapped = start;
    uint64_t marked = start;
    uint64_t deleted = start;
    {
        GenericSlowGarbageCollector collector((options & kUnloadAssetsScanManagedHeap) != 0);
        loadedBefore = collector.FindLiveObjects();
        listed = GetMonotonicTicks();
        collector.CreateObjectMapping();
        mapped = GetMonotonicTicks();
        collector.MarkObjects();
        if (CountLoadedObjects() != loadedBefore)
            ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes.");
        marked = GetMonotonicTicks();
        collector.DeleteObjects();
        deleted = GetMonotonicTicks();
    }

    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedSerializedFiles();

    const int loadedNow = CountLoadedObjects();
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 loadedBefore - loadedNow, loadedNow);
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 TicksToMilliseconds(GetMonotonicTicks() - start), TicksToMilliseconds(listed - start),
                 TicksToMilliseconds(mapped - listed), TicksToMilliseconds(marked - mapped),
                 TicksToMilliseconds(deleted - marked));
}
