// DynamicHeapAllocator: blocks carved out of system-heap pools by two-level segregated fit; requests of a quarter
// pool or more go to the system heap directly (the large-allocation list). The memory manager's fallback heap.
// Thread safety: with the locking flag every operation takes m_Mutex (recursive, HeapLock.h); list changes, walks
// and Contains off the main thread take it whatever the flag. No lock is taken while the process has one thread.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/HeapCacheClasses.h"
#include "Runtime/Allocator/PoolAddressTable.h"
#include "Runtime/Allocator/Tlsf.h"
#include "Runtime/Allocator/HeapLock.h"

class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(uint32_t poolIncrementSize, size_t splitLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    // Contains and Deallocate under one lock (the memory manager's free by label and its fallback free).
    bool TryDeallocate(void* block) override;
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
    // Counts the blocks of every pool into the histogram; usedBlocks picks used or free ones.
    void WalkBlockHistogram(uint32_t* counts, int n, bool usedBlocks);
    // A pool: its address range first (the address table points at it), then the lists' links and its counts.
    struct PoolElement : PoolRange
    {
        PoolElement* next;
        PoolElement* prev;
        tlsf_t tlsf;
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

    // Recently freed blocks below 8 KB, kept by size class (HeapCacheClasses.h) so that the next request of that
    // class reuses one at once (freed blocks are otherwise scattered across the pool and cost cache misses to merge
    // and find again). A cached block stays allocated in its pool but no longer counts as one of the pool's blocks,
    // so a pool whose last live block goes is still freed at once. The table is made with the first pool, so that
    // building the allocator allocates nothing; until then m_Cache points at an empty table that is never written.
    struct CacheEntry
    {
        void* raw;
        PoolElement* pool;
    };
    struct CacheTable
    {
        uint8_t count[HeapCacheClasses::kNone + 1]; // stays 0 from kClassCount on
        CacheEntry entries[HeapCacheClasses::kLayout.total]; // each class's slots from kLayout.base
    };

    // The common cases inline in Allocate and Deallocate; everything else out of line. Apart from the *Locked
    // entry points, the caller holds the lock when one is needed.
    void* AllocateFromCache(size_t size, int alignment);
    void* AllocateLocked(size_t size, int alignment);
    void* AllocateSlow(size_t size, int alignment);
    void* AllocateLarge(size_t size, int alignment, size_t rawSize);
    bool FreeToCache(void* block);
    void DeallocateLocked(void* block);
    void DeallocateSlow(void* block);
    void FreeLarge(void* block, size_t size, void* raw);
    bool ContainsLocked(const void* block) const;
    bool PutInCache(void* raw, PoolElement* pool);
    void FlushCache(const PoolElement* onlyPool);

    void* AllocateFromPools(PoolElement*& list, size_t size, size_t rawSize, PoolElement*& servedBy);
    PoolElement* FindPoolContaining(const void* at) const;
    PoolElement* SearchPools(const void* at) const;
    void LinkFront(PoolElement*& list, PoolElement* pool);
    void Unlink(PoolElement*& list, PoolElement* pool);
    void RebuildAddressTable();
    void FreeEmptyPool(PoolElement* pool);

    size_t m_SplitLimit;
    PoolElement* m_SmallPools; // circular, most recently successful first
    PoolElement* m_LargePools;
    mutable HeapMutex m_Mutex;
    bool m_UseLocking;
    uint32_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
    CacheTable* m_Cache;
    static CacheTable s_EmptyCache;
    PoolAddressTable m_PoolTable; // mirrors both pool lists
};
