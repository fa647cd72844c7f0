// Approximate particle collisions: results cached per quantised position cell and dominant movement direction, so
// particles that pass through the same cell the same way reuse one physics query.
// Owned and used by one particle system update at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sparsehash/dense_hash_map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Vector3.h"

// The table's storage under the label "STL", in the allocator form the hash map's table expects. It names the
// label by its identifier: the label variable reads 0 until the memory manager starts, and a block must be freed
// under the label it was taken with.
template <class T> class CollisionCacheAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <class U> struct rebind
    {
        typedef CollisionCacheAllocator<U> other;
    };

    CollisionCacheAllocator() = default;
    template <class U> CollisionCacheAllocator(const CollisionCacheAllocator<U>&) {}

    pointer allocate(size_type count)
    {
        return static_cast<pointer>(
            AllocateWithLabel(count * sizeof(T), kMemSTLId, alignof(T) > 16 ? alignof(T) : 16, "", __LINE__));
    }
    void deallocate(pointer p, size_type) { FreeWithLabel(p, kMemSTLId); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }
    bool operator==(const CollisionCacheAllocator&) const { return true; }
    bool operator!=(const CollisionCacheAllocator&) const { return false; }
};

// What the particle collision module stores per cell; the module gives the fields their meaning.
struct CollisionCacheData
{
    uint32_t record[4];
    uint32_t value0;
    uint32_t value1;
};

// Cells are cell size wide in x and z and four times as tall in y (particles mostly fall).
int32_t CollisionCacheCellCoordinate(float value);
// The direction class: 0/1 for +x/-x when |x| is the largest component, 2/3 for y when |y| >= |z|, else 4/5 for z.
int CollisionCacheDirectionClass(const Vector3f& direction);
// MurmurHash64A of the three cell coordinates with the direction class in the low bits; the value of the hash
// map's own marker keys is never returned (see CollisionCache.cpp).
uint64_t CollisionCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize);
uint64_t CollisionCacheRawKey(const Vector3f& position, const Vector3f& direction, float cellSize);

class CollisionCacheMap
{
public:
    CollisionCacheMap();
    ~CollisionCacheMap();
    CollisionCacheMap(const CollisionCacheMap&) = delete;
    CollisionCacheMap& operator=(const CollisionCacheMap&) = delete;

    // Stores or overwrites the payload of the position's cell and direction. Always true.
    bool Insert(const Vector3f& position, const Vector3f& direction, float cellSize, const CollisionCacheData& data);
    // True and the payload when the cell and direction were stored.
    bool Find(const Vector3f& position, const Vector3f& direction, float cellSize, CollisionCacheData& data) const;
    void Clear();

    size_t Size() const { return m_Map.size(); }
    size_t BucketCount() const { return m_Map.bucket_count(); }

private:
    // Buckets start from the key's high half; the low half carries the direction class.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return size_t(key >> 32); }
    };
    typedef google::dense_hash_map<uint64_t, CollisionCacheData, KeyHash, std::equal_to<uint64_t>,
                                   CollisionCacheAllocator<std::pair<const uint64_t, CollisionCacheData>>>
        Map;
    Map m_Map;
};
