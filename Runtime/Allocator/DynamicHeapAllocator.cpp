// Pools, the large-allocation list, the recent-free cache, and the statistics walks of the dynamic heap.
// Index: 1. set-up and pool lists   2. the recent-free cache   3. allocation   4. freeing   5. reallocation and
// ownership   6. statistics walks
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/HeapLock.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// The header word of a freed pool block: (size << 1) | 1 with a size no live block has.
const uint32_t kFreedHeader = 0xFFFFFFFFu;
static_assert((kFreedHeader >> 1) > kMaxAllocationSize, "");

int FloorLog2(size_t value)
{
    return value ? 63 - __builtin_clzll(value) : 0;
}

// TLSF's size word of a block it handed out (never null here).
inline size_t PoolBlockSize(const void* raw)
{
    return AllocationHeader::ReadWord(static_cast<const char*>(raw) - 4) & ~3u;
}
} // namespace

// --- 1. set-up and pool lists --------------------------------------------------------------------------------------
DynamicHeapAllocator::CacheTable DynamicHeapAllocator::s_EmptyCache;

DynamicHeapAllocator::DynamicHeapAllocator(uint32_t poolIncrementSize, size_t splitLimit, bool useLocking,
                                           const char* name)
    : BaseAllocator(name)
    , m_SplitLimit(splitLimit)
    , m_SmallPools(nullptr)
    , m_LargePools(nullptr)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolIncrementSize)
    , m_LargeAllocations(nullptr)
    , m_Cache(&s_EmptyCache)
    , m_PoolTable(poolIncrementSize)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    HeapLock lock(m_Mutex, true);
    FlushCache(nullptr);
    if (m_Cache != &s_EmptyCache)
        LowLevelAllocator::Free(m_Cache);
    for (PoolElement** list : {&m_SmallPools, &m_LargePools})
    {
        while (*list)
        {
            PoolElement* pool = *list;
            Unlink(*list, pool);
            LowLevelAllocator::Free(pool->memory);
            LowLevelAllocator::Free(pool);
        }
    }
    while (m_LargeAllocations)
    {
        LargeAllocation* large = m_LargeAllocations;
        m_LargeAllocations = large->next;
        LowLevelAllocator::Free(large->raw);
        LowLevelAllocator::Free(large);
    }
}

size_t DynamicHeapAllocator::GetRoundedRequestSize(size_t size, size_t alignment)
{
    size_t n = AllocationHeader::GetRequiredSize(size, alignment);
    if (n > 32)
    {
        size_t granularity = size_t(1) << (FloorLog2(n) - 5);
        n = (n + granularity - 1) & ~(granularity - 1);
    }
    return n;
}

void DynamicHeapAllocator::LinkFront(PoolElement*& list, PoolElement* pool)
{
    HeapLock lock(m_Mutex, true);
    if (!list)
    {
        pool->next = pool->prev = pool;
    }
    else
    {
        pool->next = list;
        pool->prev = list->prev;
        list->prev->next = pool;
        list->prev = pool;
    }
    list = pool;
}

void DynamicHeapAllocator::Unlink(PoolElement*& list, PoolElement* pool)
{
    HeapLock lock(m_Mutex, true);
    if (pool->next == pool)
    {
        list = nullptr;
        return;
    }
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    if (list == pool)
        list = pool->next;
}

// Pools come and go rarely (each costs a system-heap block of a pool's size), so the table is simply made again.
void DynamicHeapAllocator::RebuildAddressTable()
{
    HeapLock lock(m_Mutex, true);
    m_PoolTable.Clear();
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            m_PoolTable.Insert(pool);
            pool = pool->next;
        } while (pool != list);
    }
}

// The walk behind the address table, for the rare chunk it cannot decide.
DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::SearchPools(const void* at) const
{
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            if (pool->Holds(at))
                return pool;
            pool = pool->next;
        } while (pool != list);
    }
    return nullptr;
}

inline DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolContaining(const void* at) const
{
    bool unsure;
    const PoolRange* found = m_PoolTable.Find(at, unsure);
    if (unsure)
        return SearchPools(at);
    return static_cast<PoolElement*>(const_cast<PoolRange*>(found));
}

void DynamicHeapAllocator::FreeEmptyPool(PoolElement* pool)
{
    FlushCache(pool);
    Unlink(pool->small ? m_SmallPools : m_LargePools, pool);
    RebuildAddressTable();
    m_ReservedBytes -= static_cast<uint32_t>(pool->size);
    LowLevelAllocator::Free(pool->memory);
    LowLevelAllocator::Free(pool);
}

// --- 2. the recent-free cache --------------------------------------------------------------------------------------
bool DynamicHeapAllocator::PutInCache(void* raw, PoolElement* pool)
{
    int index = HeapCacheClasses::BlockClass(PoolBlockSize(raw));
    if (index == HeapCacheClasses::kNone)
        return false;
    int count = m_Cache->count[index];
    if (count >= HeapCacheClasses::kLayout.depth[index])
        return false;
    m_Cache->entries[HeapCacheClasses::kLayout.base[index] + count] = CacheEntry{raw, pool};
    m_Cache->count[index] = static_cast<uint8_t>(count + 1);
    return true;
}

// Gives cached blocks back to their pools: all of them, or those of one pool that is about to be freed.
void DynamicHeapAllocator::FlushCache(const PoolElement* onlyPool)
{
    for (int i = 0; i < HeapCacheClasses::kClassCount; ++i)
    {
        CacheEntry* entries = m_Cache->entries + HeapCacheClasses::kLayout.base[i];
        int kept = 0;
        for (int slot = 0; slot < m_Cache->count[i]; ++slot)
        {
            CacheEntry entry = entries[slot];
            if (onlyPool && entry.pool != onlyPool)
            {
                entries[kept++] = entry;
                continue;
            }
            tlsf_free(entry.pool->tlsf, entry.raw);
        }
        m_Cache->count[i] = static_cast<uint8_t>(kept);
    }
}

// --- 3. allocation -------------------------------------------------------------------------------------------------
void* DynamicHeapAllocator::AllocateFromPools(PoolElement*& list, size_t size, size_t rawSize,
                                              PoolElement*& servedBy)
{
    servedBy = nullptr;
    if (list)
    {
        if (void* raw = tlsf_malloc(list->tlsf, rawSize))
        {
            servedBy = list;
            return raw;
        }
        if (size >= m_PoolSize / 4)
            return nullptr;
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
        {
            if (void* raw = tlsf_malloc(pool->tlsf, rawSize))
            {
                // Most recently successful first: the next request of this size tries it at once.
                Unlink(list, pool);
                LinkFront(list, pool);
                servedBy = pool;
                return raw;
            }
        }
    }
    else if (size >= m_PoolSize / 4)
    {
        return nullptr;
    }

    // A new pool, smaller when the system heap cannot give a whole one; never below twice the request.
    size_t candidate = m_PoolSize;
    char* memory = nullptr;
    while (2 * size < candidate)
    {
        memory = static_cast<char*>(LowLevelAllocator::Malloc(candidate));
        if (memory)
            break;
        candidate /= 2;
    }
    if (!memory)
        return nullptr;
    if (m_Cache == &s_EmptyCache)
    {
        // Made with the first pool, so that every pool block finds a real table.
        CacheTable* cache = static_cast<CacheTable*>(LowLevelAllocator::Calloc(1, sizeof(CacheTable)));
        if (!cache)
        {
            LowLevelAllocator::Free(memory);
            return nullptr;
        }
        m_Cache = cache;
    }
    tlsf_t tlsf = tlsf_create(memory, candidate);
    PoolElement* pool = tlsf ? static_cast<PoolElement*>(LowLevelAllocator::Malloc(sizeof(PoolElement))) : nullptr;
    if (!pool)
    {
        LowLevelAllocator::Free(memory);
        return nullptr;
    }
    pool->memory = memory;
    pool->size = candidate;
    pool->next = pool->prev = nullptr;
    pool->tlsf = tlsf;
    pool->allocationCount = 0;
    pool->allocatedBytes = 0;
    pool->small = &list == &m_SmallPools;
    m_ReservedBytes += static_cast<uint32_t>(candidate);
    LinkFront(list, pool);
    {
        HeapLock lock(m_Mutex, true);
        m_PoolTable.Insert(pool); // a table without memory only makes lookups walk the lists
    }
    void* raw = tlsf_malloc(pool->tlsf, rawSize);
    if (!raw)
    {
        // A pool too small for the request that made it (its control structure takes a few kilobytes) would stay
        // empty, and every later request of that size would make another one.
        FreeEmptyPool(pool);
        return nullptr;
    }
    servedBy = pool;
    return raw;
}

// The common case: a block of the request's class from the recent-free cache.
__attribute__((always_inline)) inline void* DynamicHeapAllocator::AllocateFromCache(size_t size, int alignment)
{
    // Both bounded first, so that the raw need cannot wrap around.
    if ((size | static_cast<unsigned>(alignment)) >= HeapCacheClasses::kLimit || m_SplitLimit != 0)
        return nullptr;
    // An uncached size has the class kNone, whose count is always 0.
    int index = HeapCacheClasses::RequestClass(AllocationHeader::GetRequiredSize(size, alignment));
    CacheTable* cache = m_Cache;
    int count = cache->count[index];
    if (count == 0)
        return nullptr;
    cache->count[index] = static_cast<uint8_t>(count - 1);
    CacheEntry entry = cache->entries[HeapCacheClasses::kLayout.base[index] + count - 1];
    ++entry.pool->allocationCount;
    entry.pool->allocatedBytes += size;
    RegisterAllocationData(size, AllocationHeader::kOverhead);
    return AllocationHeader::Write(entry.raw, size, alignment);
}

void* DynamicHeapAllocator::Allocate(size_t size, int alignment)
{
    if (m_UseLocking && OtherThreadsMayRun())
        return AllocateLocked(size, alignment);
    if (void* block = AllocateFromCache(size, alignment))
        return block;
    return AllocateSlow(size, alignment);
}

void* DynamicHeapAllocator::AllocateLocked(size_t size, int alignment)
{
    HeapLock lock(m_Mutex, true);
    if (void* block = AllocateFromCache(size, alignment))
        return block;
    return AllocateSlow(size, alignment);
}

void* DynamicHeapAllocator::AllocateSlow(size_t size, int alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    size_t rawSize = GetRoundedRequestSize(size, alignment);
    bool small = rawSize < m_SplitLimit;
    PoolElement*& list = small ? m_SmallPools : m_LargePools;
    // A cacheable request asks for its class's smallest block, so that the block serves its class again when it
    // is freed (the rounding above already gives that from 1 KB on; below, it rounds up to 16 bytes).
    size_t need = AllocationHeader::GetRequiredSize(size, alignment);
    int index = HeapCacheClasses::RequestClass(need);
    bool cacheable = index < HeapCacheClasses::kClassCount;
    size_t poolRequest = cacheable ? HeapCacheClasses::ClassStart(index) : rawSize;
    PoolElement* pool = nullptr;
    void* raw = nullptr;
    if (cacheable && m_SplitLimit != 0)
    {
        // With a split threshold a cached block of the other list does not serve the request.
        int count = m_Cache->count[index];
        const CacheEntry* entry = m_Cache->entries + HeapCacheClasses::kLayout.base[index] + count - 1;
        if (count != 0 && entry->pool->small == small)
        {
            m_Cache->count[index] = static_cast<uint8_t>(count - 1);
            raw = entry->raw;
            pool = entry->pool;
        }
    }
    if (raw || (raw = AllocateFromPools(list, size, poolRequest, pool)))
    {
        ++pool->allocationCount;
        pool->allocatedBytes += size;
        void* caller = AllocationHeader::Write(raw, size, alignment);
        RegisterAllocationData(size, AllocationHeader::kOverhead);
        return caller;
    }
    return AllocateLarge(size, alignment, rawSize);
}

void* DynamicHeapAllocator::AllocateLarge(size_t size, int alignment, size_t rawSize)
{
    LargeAllocation* large = static_cast<LargeAllocation*>(LowLevelAllocator::Malloc(sizeof(LargeAllocation)));
    void* raw = large ? LowLevelAllocator::Malloc(rawSize) : nullptr;
    if (!raw)
    {
        LowLevelAllocator::Free(large);
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
        return nullptr;
    }
    void* caller = AllocationHeader::Write(raw, size, alignment);
    {
        HeapLock listLock(m_Mutex, true);
        *large = LargeAllocation{m_LargeAllocations, raw, caller, size};
        m_LargeAllocations = large;
    }
    m_ReservedBytes += static_cast<uint32_t>(size);
    RegisterAllocationData(size, AllocationHeader::kOverhead);
    return caller;
}

// --- 4. freeing ----------------------------------------------------------------------------------------------------
// The common case: a pool block that goes into the recent-free cache. False (nothing done) for every other case.
__attribute__((always_inline)) inline bool DynamicHeapAllocator::FreeToCache(void* block)
{
    char* caller = static_cast<char*>(block);
    // The caller's address lies in the same pool as the raw block, so the pool is looked up while the header is
    // still being read.
    PoolElement* pool = static_cast<PoolElement*>(const_cast<PoolRange*>(m_PoolTable.FindQuick(caller)));
    uint32_t header = AllocationHeader::ReadWord(caller - 4);
    if (!pool || header == kFreedHeader || pool->allocationCount == 1)
        return false;
    char* raw = AllocationHeader::GetRawFromHeader(caller, header);
    // A block of no class has the class kNone, whose depth is 0.
    int index = HeapCacheClasses::BlockClass(PoolBlockSize(raw));
    CacheTable* cache = m_Cache;
    int count = cache->count[index];
    if (count >= HeapCacheClasses::kLayout.depth[index])
        return false;
    size_t size = header >> 1;
    cache->count[index] = static_cast<uint8_t>(count + 1);
    cache->entries[HeapCacheClasses::kLayout.base[index] + count] = CacheEntry{raw, pool};
    AllocationHeader::WriteWord(caller - 4, kFreedHeader);
    --pool->allocationCount;
    pool->allocatedBytes -= size;
    RegisterDeallocationData(size, AllocationHeader::kOverhead);
    return true;
}

void DynamicHeapAllocator::Deallocate(void* block)
{
    if (m_UseLocking && OtherThreadsMayRun())
        return DeallocateLocked(block);
    if (block && !FreeToCache(block))
        DeallocateSlow(block);
}

void DynamicHeapAllocator::DeallocateLocked(void* block)
{
    HeapLock lock(m_Mutex, true);
    if (block && !FreeToCache(block))
        DeallocateSlow(block);
}

// Every free that the cache does not take: a second free, a pool block that goes back to TLSF (and its pool away
// when it was the last), a block of the large-allocation list, or one of no list at all.
void DynamicHeapAllocator::DeallocateSlow(void* block)
{
    // A pool's range holds freed blocks too: a second free of a block would hand it out twice. Freed blocks carry
    // a header no live block can have (its size is above the largest allocation) while the pool keeps them.
    uint32_t header = AllocationHeader::ReadWord(static_cast<char*>(block) - 4);
    if (header == kFreedHeader)
    {
        ErrorString("A block of the dynamic heap was freed twice; the second free is ignored");
        return;
    }
    size_t size = header >> 1;
    void* raw = AllocationHeader::GetRaw(block);
    PoolElement* pool = FindPoolContaining(raw);
    if (!pool)
    {
        FreeLarge(block, size, raw);
        return;
    }
    RegisterDeallocationData(size, AllocationHeader::kOverhead);
    --pool->allocationCount;
    pool->allocatedBytes -= size;
    AllocationHeader::WriteWord(static_cast<char*>(block) - 4, kFreedHeader);
    if (pool->allocationCount != 0 && PutInCache(raw, pool))
        return;
    tlsf_free(pool->tlsf, raw);
    if (pool->allocationCount == 0)
        FreeEmptyPool(pool);
}

void DynamicHeapAllocator::FreeLarge(void* block, size_t size, void* raw)
{
    HeapLock listLock(m_Mutex, true);
    LargeAllocation** link = &m_LargeAllocations;
    while (*link && (*link)->raw != raw)
        link = &(*link)->next;
    if (!*link || (*link)->caller != block)
    {
        // The counters stay as they were: nothing of ours was freed.
        ReportMessage("Could not find reallocpointer in LargeAllocationlist", 0, "", 307, kModeError);
        return;
    }
    LargeAllocation* large = *link;
    *link = large->next;
    RegisterDeallocationData(size, AllocationHeader::kOverhead);
    m_ReservedBytes -= static_cast<uint32_t>(large->size);
    LowLevelAllocator::Free(large->raw);
    LowLevelAllocator::Free(large);
}

// --- 5. reallocation and ownership ---------------------------------------------------------------------------------
void* DynamicHeapAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    HeapLock lock(m_Mutex, m_UseLocking);
    size_t oldSize = AllocationHeader::GetSize(block);
    void* raw = AllocationHeader::GetRaw(block);
    PoolElement* pool = FindPoolContaining(raw);
    // In place, the data stays behind the old padding until it is moved, which can exceed the new alignment's.
    size_t oldPadding = AllocationHeader::GetPaddingOf(block);
    size_t slack = oldPadding + 1 > size_t(alignment) ? oldPadding + 1 : size_t(alignment);
    if (pool && tlsf_resize_in_place(pool->tlsf, raw, AllocationHeader::GetRequiredSize(size, slack)))
    {
        RegisterDeallocationData(oldSize, AllocationHeader::kOverhead);
        size_t newPadding = AllocationHeader::GetPadding(raw, alignment);
        void* caller = static_cast<char*>(raw) + newPadding + 4;
        if (newPadding != oldPadding)
            memmove(caller, block, oldSize < size ? oldSize : size);
        AllocationHeader::Write(raw, size, alignment);
        pool->allocatedBytes += size - oldSize;
        RegisterAllocationData(size, AllocationHeader::kOverhead);
        return caller;
    }
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, block, oldSize < size ? oldSize : size);
    if (!FreeToCache(block))
        DeallocateSlow(block);
    return moved;
}

bool DynamicHeapAllocator::ContainsLocked(const void* block) const
{
    // A pool's range is enough: every address in it came from here.
    if (FindPoolContaining(block))
        return true;
    for (LargeAllocation* large = m_LargeAllocations; large; large = large->next)
        if (large->caller == block)
            return true;
    return false;
}

bool DynamicHeapAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    HeapLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    return ContainsLocked(block);
}

bool DynamicHeapAllocator::TryDeallocate(void* block)
{
    if (!block)
        return false;
    HeapLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    if (!m_PoolTable.FindQuick(block) && !ContainsLocked(block))
        return false;
    if (!FreeToCache(block))
        DeallocateSlow(block);
    return true;
}

// --- 6. statistics walks -------------------------------------------------------------------------------------------
namespace
{
struct HistogramWalk
{
    uint32_t* counts;
    int n;
    bool used;
};

void CountBlock(void*, size_t size, int used, void* user)
{
    HistogramWalk* walk = static_cast<HistogramWalk*>(user);
    if ((used != 0) != walk->used)
        return;
    int bucket = FloorLog2(size);
    walk->counts[bucket < walk->n ? bucket : walk->n - 1]++;
}

void IgnoreBlock(void*, size_t, int, void*)
{
}
} // namespace

void DynamicHeapAllocator::WalkBlockHistogram(uint32_t* counts, int n, bool usedBlocks)
{
    HistogramWalk walk = {counts, n, usedBlocks};
    HeapLock lock(m_Mutex, true);
    FlushCache(nullptr);
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            tlsf_walk_pool(pool->tlsf, &CountBlock, &walk);
            pool = pool->next;
        } while (pool != list);
    }
}

void DynamicHeapAllocator::GetFreeBlockHistogram(uint32_t* counts, int n)
{
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        counts[i] = 0;
    WalkBlockHistogram(counts, n, false);
}

void DynamicHeapAllocator::GetUsedBlockHistogram(uint32_t* counts, int n)
{
    if (n <= 0)
        return;
    WalkBlockHistogram(counts, n, true);
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    HeapLock lock(m_Mutex, true);
    FlushCache(nullptr);
    int problems = 0;
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            problems += tlsf_check(pool->tlsf);
            tlsf_walk_pool(pool->tlsf, &IgnoreBlock, nullptr);
            pool = pool->next;
        } while (pool != list);
    }
    return problems == 0;
}

size_t DynamicHeapAllocator::GetPtrSize(const void* block) const
{
    return AllocationHeader::GetSize(block);
}

void* DynamicHeapAllocator::GetAllocationHeader(const void* block) const
{
    return const_cast<void*>(block);
}

int DynamicHeapAllocator::GetPoolCount() const
{
    HeapLock lock(m_Mutex, true);
    int count = 0;
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != list);
    }
    return count;
}

int DynamicHeapAllocator::GetLargeAllocationCount() const
{
    HeapLock lock(m_Mutex, true);
    int count = 0;
    for (LargeAllocation* large = m_LargeAllocations; large; large = large->next)
        ++count;
    return count;
}
