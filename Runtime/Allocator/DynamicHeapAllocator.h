// DynamicHeapAllocator: blocks carved out of system-heap pools by two-level segregated fit; requests of a quarter
// pool or more go to the system heap directly (the large-allocation list). The memory manager's fallback heap.
// Thread safety: with the locking flag every operation takes m_Mutex (recursive); list changes, walks and Contains
// off the main thread take it whatever the flag.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/Tlsf.h"
#include "Runtime/Threads/Mutex.h"

class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(uint32_t poolIncrementSize, size_t splitLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool CheckIntegrity() override;
    void GetFreeBlockHistogram(uint32_t* counts, int n) override;
    void GetUsedBlockHistogram(uint32_t* counts, int n) override;
    size_t GetPtrSize(const void* block) const override;
    void* GetAllocationHeader(const void* block) const override;

    // Introspection for tests and statistics.
    int GetPoolCount() const;
    int GetLargeAllocationCount() const;
    // The raw size a request takes before it reaches a pool: size + alignment + 3, rounded up to 1/32 of its
    // highest power of two above 32 bytes so that size classes are reused.
    static size_t GetRoundedRequestSize(size_t size, size_t alignment);

private:
    struct PoolElement
    {
        PoolElement* next;
        PoolElement* prev;
        tlsf_t tlsf;
        char* memory;
        size_t size;
        uint32_t allocationCount;
        size_t allocatedBytes;
        bool small; // which list holds it
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* caller;
        size_t size;
    };

    // Recently freed small blocks, kept in 16-byte size classes so that the next request of that class reuses one
    // at once (freed blocks are otherwise scattered across the pool and cost cache misses to merge and find again).
    // A cached block stays allocated in its pool but no longer counts as one of the pool's blocks. The table is
    // made on the first free, so that building the allocator allocates nothing.
    enum
    {
        kCacheGranularity = 16, // fresh blocks for cacheable requests are taken in these steps
        kCacheMaxBlockSize = 1024,
        kCacheClassCount = kCacheMaxBlockSize / kCacheGranularity,
        kCacheDepth = 16,
    };
    struct CacheEntry
    {
        void* raw;
        PoolElement* pool;
    };
    struct CacheTable
    {
        uint8_t count[kCacheClassCount];
        CacheEntry entries[kCacheClassCount][kCacheDepth];
    };
    void* TakeFromCache(size_t blockSize, bool small, PoolElement*& pool);
    bool PutInCache(void* raw, PoolElement* pool);
    void FlushCache(const PoolElement* onlyPool);

    void* AllocateFromPools(PoolElement*& list, size_t size, size_t rawSize, PoolElement*& servedBy);
    PoolElement* FindPoolContaining(const void* raw) const;
    static bool PoolHolds(const PoolElement* pool, const void* raw);
    void LinkFront(PoolElement*& list, PoolElement* pool);
    void Unlink(PoolElement*& list, PoolElement* pool);
    void FreeEmptyPool(PoolElement* pool);

    size_t m_SplitLimit;
    PoolElement* m_SmallPools; // circular, most recently successful first
    PoolElement* m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    uint32_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
    CacheTable* m_Cache;
};
