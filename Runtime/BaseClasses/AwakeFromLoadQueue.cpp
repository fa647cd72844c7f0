// Bucketing, registration and the two wake orders of the awake-from-load queue.
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"

#include <algorithm>
#include <utility>

namespace
{
// Set by SetScriptExecutionOrderFunction; while it is null, every script order is 0.
AwakeFromLoadQueue::ScriptExecutionOrderFunction* gScriptExecutionOrder = nullptr;

bool ByInstanceIDAscending(const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b)
{
    return a.instanceID < b.instanceID;
}
} // namespace

// The exact class IDs are tested first, so a class matched there never reaches the
// ClassDerivesFrom tests. Other Component classes join GameObjects, GameManager classes go to the
// managers queue, and everything else is an asset.
int AwakeFromLoadQueue::DetermineQueueIndex(int classID)
{
    if (classID == ClassID(Animator))
        return kAnimatorQueue;
    if (classID == ClassID(MonoBehaviour))
        return kMonoBehaviourQueue;
    if (classID == ClassID(TerrainData))
        return kTerrainDataQueue;
    if (classID == ClassID(GameObject))
        return kGameObjectAndComponentQueue;
    if (classID == ClassID(Rigidbody2D) || classID == ClassID(Rigidbody))
        return kPhysicsQueue;
    if (Object::ClassDerivesFrom(classID, ClassID(Component)))
        return kGameObjectAndComponentQueue;
    if (Object::ClassDerivesFrom(classID, ClassID(GameManager)))
        return kManagersQueue;
    return kAssetQueue;
}

// Reserves count in each bucket, so the total capacity is count times the number of buckets.
void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const int classID = object.QueryClassID();
    // Duplicates are not checked. The instance ID is stored so that the wake passes can re-resolve
    // the object.
    m_Buckets[DetermineQueueIndex(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

// Linear over every bucket, comparing object addresses.
bool AwakeFromLoadQueue::IsInQueue(const Object& object) const
{
    for (const dynamic_array<Item>& bucket : m_Buckets)
    {
        for (const Item& item : bucket)
        {
            if (item.object == &object)
                return true;
        }
    }
    return false;
}

void AwakeFromLoadQueue::RegisterLoadedObjects()
{
    LockObjectCreation();
    for (const dynamic_array<Item>& bucket : m_Buckets)
    {
        for (const Item& item : bucket)
            Object::RegisterInstanceIDOfLoadedObject(item.object);
    }
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::AwakeItems(const dynamic_array<Item>& items, AwakeMode mode)
{
    for (const Item& item : items)
    {
        // Resolved now: a hook earlier in the pass may have destroyed this object.
        Object* object = InstanceIDToObject(item.instanceID);
        if (object != nullptr)
            object->AwakeAfterLoad(mode);
    }
}

void AwakeFromLoadQueue::AwakeBucket(int bucket, AwakeMode mode)
{
    dynamic_array<Item>& items = m_Buckets[bucket];
    // Sorted in place, so the bucket stays in ascending instance ID order after the pass.
    std::sort(items.begin(), items.end(), ByInstanceIDAscending);
    AwakeItems(items, mode);
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeMode mode)
{
    // Buckets wake in index order, so the order of the queue constants decides which kinds wake
    // first.
    for (int bucket = 0; bucket < kMaxQueues; ++bucket)
        AwakeBucket(bucket, mode);
}

void AwakeFromLoadQueue::AwakeFromLoadScriptOrder(AwakeMode mode)
{
    for (int bucket = 0; bucket < kMaxQueues; ++bucket)
    {
        dynamic_array<Item>& items = m_Buckets[bucket];
        // Only MonoBehaviours are reordered here, and other buckets keep insertion order. The sort
        // is ascending by execution order, with ties by descending instance ID: (order -100, id
        // 5), (0, 3), (0, 9) wake as 5, 9, 3.
        if (bucket == kMonoBehaviourQueue)
        {
            // The order is looked up once per item, not once per comparison.
            dynamic_array<std::pair<int, Item>> ordered(kMemTempAllocId);
            ordered.reserve(items.size());
            for (const Item& item : items)
                ordered.push_back({GetScriptExecutionOrder(item.instanceID), item});
            std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                if (a.first != b.first)
                    return a.first < b.first;
                return a.second.instanceID > b.second.instanceID;
            });
            // ordered holds exactly one entry per item, so the copy rewrites the whole bucket.
            for (size_t i = 0; i < ordered.size(); ++i)
                items[i] = ordered[i].second;
        }
        AwakeItems(items, mode);
    }
}

void AwakeFromLoadQueue::ClearBucket(int bucket)
{
    m_Buckets[bucket].clear_dealloc();
}

void AwakeFromLoadQueue::Clear()
{
    for (int bucket = 0; bucket < kMaxQueues; ++bucket)
        ClearBucket(bucket);
}

void AwakeFromLoadQueue::SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction* function)
{
    gScriptExecutionOrder = function;
}

int AwakeFromLoadQueue::GetScriptExecutionOrder(int instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    // A destroyed object or a missing function counts as order 0, so such items sort among the
    // order-0 scripts.
    if (object == nullptr || gScriptExecutionOrder == nullptr)
        return 0;
    return gScriptExecutionOrder(object);
}
