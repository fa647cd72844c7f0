// Collects objects that arrive together (an integrated file, the copies of Instantiate, the components of a game
// object being activated, a level's managers), sorts them into seven buckets by class and wakes them bucket by
// bucket: managers, assets, physics bodies, game objects and components, animators, terrain data, scripts.
// A queue is a temporary of the operation that fills it; it owns nothing. Main thread only.
#pragma once

#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/dynamic_array.h"

class AwakeFromLoadQueue
{
public:
    enum
    {
        kManagersQueue = 0,
        kAssetQueue = 1,
        kPhysicsQueue = 2,
        kGameObjectAndComponentQueue = 3,
        kAnimatorQueue = 4,
        kTerrainDataQueue = 5,
        kMonoBehaviourQueue = 6,
        kMaxQueues = 7
    };

    struct Item
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
    };

    explicit AwakeFromLoadQueue(MemoryLabel label = kMemDefaultId) : m_Label(label)
    {
        for (dynamic_array<Item>& bucket : m_Buckets)
            bucket.set_memory_label(label);
    }

    void Reserve(size_t count);
    void Add(Object& object);
    bool IsInQueue(const Object& object) const;

    // Under the object-creation lock, enters every queued object into the instance-ID map, bucket by bucket.
    void RegisterLoadedObjects();
    // Each bucket sorted by instance ID ascending, then each item that still resolves is woken.
    void AwakeFromLoad(AwakeMode mode);
    // Insertion order, except the scripts' bucket: script execution order ascending, for equal order instance ID
    // descending.
    void AwakeFromLoadScriptOrder(AwakeMode mode);
    void AwakeBucket(int bucket, AwakeMode mode);
    void ClearBucket(int bucket);
    void Clear();

    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    static int DetermineQueueIndex(int classID);

    // The script execution order of an object (0 when it is no script or has none). The scripting host installs
    // the real query; without it every object counts as 0.
    typedef int ScriptExecutionOrderFunction(Object* object);
    static void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function);
    static int GetScriptExecutionOrder(int instanceID);

private:
    static void AwakeItems(const dynamic_array<Item>& items, AwakeMode mode);

    MemoryLabel m_Label;
    dynamic_array<Item> m_Buckets[kMaxQueues];
};
