// The process-wide map from instance ID to live object: an open-addressing dense hash map with Robert Jenkins'
// 32-bit integer hash, empty key -1 and deleted key -2, 131072 starting buckets, buckets under the label "STL".
// Guarded by the object-creation lock wherever a thread other than the main thread may touch it.
#pragma once

#include <cstdint>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/ObjectAllocation.h"

class Object;

inline uint32_t InstanceIDHash(uint32_t a)
{
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

struct InstanceIDHashFunctor
{
    size_t operator()(int32_t key) const { return InstanceIDHash(uint32_t(key)); }
};

typedef google::dense_hash_map<int32_t, Object*, InstanceIDHashFunctor, std::equal_to<int32_t>,
                               ObjectLabelAllocator<std::pair<const int32_t, Object*>, kMemSTLId>>
    InstanceIDMap;

enum
{
    kInstanceIDMapStartingBuckets = 131072,
};

// The map; null before the object core is initialised and after it is cleaned up.
InstanceIDMap* GetInstanceIDMap();
