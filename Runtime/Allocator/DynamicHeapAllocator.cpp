// Pools, the large-allocation list, the recent-free cache, and the statistics walks of the dynamic heap.
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// Locks only when asked to; the mutex is recursive, so list changes inside may lock again.
class ConditionalLock
{
public:
    ConditionalLock(Mutex& mutex, bool lock) : m_Mutex(mutex), m_Locked(lock)
    {
        if (m_Locked)
            m_Mutex.Lock();
    }
    ~ConditionalLock()
    {
        if (m_Locked)
            m_Mutex.Unlock();
    }

private:
    Mutex& m_Mutex;
    bool m_Locked;
};

// The header word of a freed pool block: (size << 1) | 1 with a size no live block has.
const uint32_t kFreedHeader = 0xFFFFFFFFu;
static_assert((kFreedHeader >> 1) > kMaxAllocationSize, "");

int FloorLog2(size_t value)
{
    return value ? 63 - __builtin_clzll(value) : 0;
}
} // namespace

DynamicHeapAllocator::DynamicHeapAllocator(uint32_t poolIncrementSize, size_t splitLimit, bool useLocking,
                                           const char* name)
    : BaseAllocator(name)
    , m_SplitLimit(splitLimit)
    , m_SmallPools(nullptr)
    , m_LargePools(nullptr)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolIncrementSize)
    , m_LargeAllocations(nullptr)
    , m_Cache(nullptr)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    FlushCache(nullptr);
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
    Mutex::AutoLock lock(m_Mutex);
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
    Mutex::AutoLock lock(m_Mutex);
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

bool DynamicHeapAllocator::PoolHolds(const PoolElement* pool, const void* raw)
{
    const char* at = static_cast<const char*>(raw);
    return at >= pool->memory && at < pool->memory + pool->size;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolContaining(const void* raw) const
{
    // Most blocks come from the pool at the front of a list.
    if (m_SmallPools && PoolHolds(m_SmallPools, raw))
        return m_SmallPools;
    if (m_LargePools && PoolHolds(m_LargePools, raw))
        return m_LargePools;
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            if (PoolHolds(pool, raw))
                return pool;
            pool = pool->next;
        } while (pool != list);
    }
    return nullptr;
}

inline void* DynamicHeapAllocator::TakeFromCache(size_t blockSize, bool small, PoolElement*& pool)
{
    if (!m_Cache)
        return nullptr;
    int index = static_cast<int>(blockSize / kCacheGranularity) - 1;
    if (m_Cache->count[index] == 0)
        return nullptr;
    const CacheEntry& entry = m_Cache->entries[index][m_Cache->count[index] - 1];
    if (m_SplitLimit != 0 && entry.pool->small != small)
        return nullptr; // the block belongs to the other pool list
    --m_Cache->count[index];
    pool = entry.pool;
    return entry.raw;
}

inline bool DynamicHeapAllocator::PutInCache(void* raw, PoolElement* pool)
{
    // Any block serves the requests of its class: a class is the block sizes from its step up to the next.
    int index = static_cast<int>(tlsf_block_size(raw) / kCacheGranularity) - 1;
    if (index < 0 || index >= kCacheClassCount)
        return false;
    if (!m_Cache)
    {
        m_Cache = static_cast<CacheTable*>(LowLevelAllocator::Calloc(1, sizeof(CacheTable)));
        if (!m_Cache)
            return false;
    }
    int slot = m_Cache->count[index];
    if (slot >= kCacheDepth)
        return false;
    m_Cache->entries[index][slot] = CacheEntry{raw, pool};
    m_Cache->count[index] = static_cast<uint8_t>(slot + 1);
    return true;
}

// Gives cached blocks back to their pools: all of them, or those of one pool that is about to be freed.
void DynamicHeapAllocator::FlushCache(const PoolElement* onlyPool)
{
    if (!m_Cache)
        return;
    for (int i = 0; i < kCacheClassCount; ++i)
    {
        int kept = 0;
        for (int slot = 0; slot < m_Cache->count[i]; ++slot)
        {
            CacheEntry entry = m_Cache->entries[i][slot];
            if (onlyPool && entry.pool != onlyPool)
            {
                m_Cache->entries[i][kept++] = entry;
                continue;
            }
            tlsf_free(entry.pool->tlsf, entry.raw);
        }
        m_Cache->count[i] = static_cast<uint8_t>(kept);
    }
}

void DynamicHeapAllocator::FreeEmptyPool(PoolElement* pool)
{
    FlushCache(pool);
    Unlink(pool->small ? m_SmallPools : m_LargePools, pool);
    m_ReservedBytes -= static_cast<uint32_t>(pool->size);
    LowLevelAllocator::Free(pool->memory);
    LowLevelAllocator::Free(pool);
}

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
    tlsf_t tlsf = tlsf_create(memory, candidate);
    PoolElement* pool = tlsf ? static_cast<PoolElement*>(LowLevelAllocator::Malloc(sizeof(PoolElement))) : nullptr;
    if (!pool)
    {
        LowLevelAllocator::Free(memory);
        return nullptr;
    }
    *pool = PoolElement{nullptr, nullptr, tlsf, memory, candidate, 0, 0, &list == &m_SmallPools};
    m_ReservedBytes += static_cast<uint32_t>(candidate);
    LinkFront(list, pool);
    void* raw = tlsf_malloc(pool->tlsf, rawSize);
    if (raw)
        servedBy = pool;
    return raw;
}

void* DynamicHeapAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    ConditionalLock lock(m_Mutex, m_UseLocking);
    size_t rawSize = GetRoundedRequestSize(size, alignment);
    PoolElement*& list = rawSize < m_SplitLimit ? m_SmallPools : m_LargePools;
    PoolElement* pool = nullptr;
    void* raw = nullptr;
    size_t poolRequest = rawSize;
    if (rawSize <= kCacheMaxBlockSize)
    {
        // A whole class step, so that the block fits its class again when it is freed.
        poolRequest = (rawSize + kCacheGranularity - 1) & ~size_t(kCacheGranularity - 1);
        raw = TakeFromCache(poolRequest, &list == &m_SmallPools, pool);
    }
    if (!raw)
        raw = AllocateFromPools(list, size, poolRequest, pool);
    if (raw)
    {
        ++pool->allocationCount;
        pool->allocatedBytes += size;
        void* caller = AllocationHeader::Write(raw, size, alignment);
        RegisterAllocationData(size, AllocationHeader::kOverhead);
        return caller;
    }

    LargeAllocation* large = static_cast<LargeAllocation*>(LowLevelAllocator::Malloc(sizeof(LargeAllocation)));
    raw = large ? LowLevelAllocator::Malloc(rawSize) : nullptr;
    if (!raw)
    {
        LowLevelAllocator::Free(large);
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
        return nullptr;
    }
    void* caller = AllocationHeader::Write(raw, size, alignment);
    {
        Mutex::AutoLock listLock(m_Mutex);
        *large = LargeAllocation{m_LargeAllocations, raw, caller, size};
        m_LargeAllocations = large;
    }
    m_ReservedBytes += static_cast<uint32_t>(size);
    RegisterAllocationData(size, AllocationHeader::kOverhead);
    return caller;
}

void DynamicHeapAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    ConditionalLock lock(m_Mutex, m_UseLocking);
    // A pool's range holds freed blocks too: a second free of a block would hand it out twice. Freed blocks carry
    // a header no live block can have (its size is above the largest allocation) while the pool keeps them.
    if (AllocationHeader::ReadWord(static_cast<char*>(block) - 4) == kFreedHeader)
    {
        ErrorString("A block of the dynamic heap was freed twice; the second free is ignored");
        return;
    }
    size_t size = AllocationHeader::GetSize(block);
    void* raw = AllocationHeader::GetRaw(block);
    PoolElement* pool = m_LargePools && PoolHolds(m_LargePools, raw) ? m_LargePools : FindPoolContaining(raw);
    if (pool)
    {
        RegisterDeallocationData(size, AllocationHeader::kOverhead);
        --pool->allocationCount;
        pool->allocatedBytes -= size;
        AllocationHeader::WriteWord(static_cast<char*>(block) - 4, kFreedHeader);
        if (pool->allocationCount == 0 || !PutInCache(raw, pool))
            tlsf_free(pool->tlsf, raw);
        if (pool->allocationCount == 0)
            FreeEmptyPool(pool);
        return;
    }
    Mutex::AutoLock listLock(m_Mutex);
    LargeAllocation** link = &m_LargeAllocations;
    while (*link && (*link)->raw != raw)
        link = &(*link)->next;
    if (!*link)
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

void* DynamicHeapAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    ConditionalLock lock(m_Mutex, m_UseLocking);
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
    Deallocate(block);
    return moved;
}

bool DynamicHeapAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    ConditionalLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    // A pool's range is enough: every address in it came from here.
    for (PoolElement* list : {m_SmallPools, m_LargePools})
    {
        PoolElement* pool = list;
        if (!pool)
            continue;
        do
        {
            if (PoolHolds(pool, block))
                return true;
            pool = pool->next;
        } while (pool != list);
    }
    for (LargeAllocation* large = m_LargeAllocations; large; large = large->next)
        if (large->caller == block)
            return true;
    return false;
}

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

void DynamicHeapAllocator::GetFreeBlockHistogram(uint32_t* counts, int n)
{
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        counts[i] = 0;
    HistogramWalk walk = {counts, n, false};
    Mutex::AutoLock lock(m_Mutex);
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

void DynamicHeapAllocator::GetUsedBlockHistogram(uint32_t* counts, int n)
{
    if (n <= 0)
        return;
    HistogramWalk walk = {counts, n, true};
    Mutex::AutoLock lock(m_Mutex);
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

bool DynamicHeapAllocator::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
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
    Mutex::AutoLock lock(m_Mutex);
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
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (LargeAllocation* large = m_LargeAllocations; large; large = large->next)
        ++count;
    return count;
}
