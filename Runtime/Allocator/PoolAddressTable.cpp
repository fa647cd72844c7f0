// Chunk table of the dynamic heap's pools: insertion, growth and clearing.
#include "Runtime/Allocator/PoolAddressTable.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"

namespace
{
// The first allocated table has 16 entries, so it takes up to 8 chunk keys before Reserve doubles
// it.
const size_t kInitialCapacity = 16;
const int kSmallestChunkShift = 12;

// Gives the index of the highest set bit, and 0 for both 0 and 1: 1048576 gives 20 and 3500 gives
// 11.
int FloorLog2(size_t value)
{
    return value ? 63 - __builtin_clzll(value) : 0;
}
} // namespace

// Chunks are 2^FloorLog2(pool size) bytes, and at least 4096: pools of 3500 bytes still get
// 4096-byte chunks. Mask 1 with hash shift 63 makes Slot return only 0 or 1, which are the two
// entries of s_EmptyTable.
PoolAddressTable::PoolAddressTable(size_t usualPoolSize)
    : m_Entries(const_cast<Entry*>(s_EmptyTable))
    , m_Mask(1)
    , m_Used(0)
    , m_HashShift(63)
    , m_ChunkShift(FloorLog2(usualPoolSize) > kSmallestChunkShift ? FloorLog2(usualPoolSize) : kSmallestChunkShift)
    , m_Broken(false)
{
}

PoolAddressTable::~PoolAddressTable()
{
    if (Allocated())
        LowLevelAllocator::Free(m_Entries);
}

const PoolRange* PoolAddressTable::Find(const void* at, bool& unsure) const
{
    unsure = m_Broken;
    if (m_Broken || !Allocated())
        return nullptr;
    uintptr_t key = reinterpret_cast<uintptr_t>(at) >> m_ChunkShift;
    // The probe run ends at the key or at an empty entry. Reserve keeps at least half the entries
    // empty, so an empty one is always reached.
    for (size_t slot = Slot(key);; slot = (slot + 1) & m_Mask)
    {
        const Entry& entry = m_Entries[slot];
        if (entry.key == key)
        {
            if (entry.first->Holds(at))
                return entry.first;
            if (entry.second->Holds(at))
                return entry.second;
            // A miss on a known chunk is certain, unless a third pool crowded that chunk and went
            // unrecorded.
            unsure = entry.second == &s_Crowded;
            return nullptr;
        }
        if (entry.key == kNoKey)
            return nullptr;
    }
}

// The capacity is kept, so the caller must insert every live pool again.
void PoolAddressTable::Clear()
{
    if (Allocated())
        for (size_t i = 0; i <= m_Mask; ++i)
            m_Entries[i] = Entry{kNoKey, &s_NoPool, &s_NoPool};
    m_Used = 0;
    m_Broken = false;
}

void PoolAddressTable::Place(const Entry& entry)
{
    size_t slot = Slot(entry.key);
    while (m_Entries[slot].key != kNoKey)
        slot = (slot + 1) & m_Mask;
    m_Entries[slot] = entry;
    ++m_Used;
}

// Keeps at least half of the entries empty, so that probe runs stay short and always end.
bool PoolAddressTable::Reserve(size_t entries)
{
    size_t capacity = Allocated() ? m_Mask + 1 : 0;
    if (2 * entries <= capacity)
        return true;
    // For example, 9 entries in a 16-entry table give a 32-entry table.
    size_t grown = capacity ? capacity : kInitialCapacity;
    while (2 * entries > grown)
        grown *= 2;
    Entry* fresh = static_cast<Entry*>(LowLevelAllocator::Malloc(grown * sizeof(Entry)));
    if (!fresh)
        return false;
    for (size_t i = 0; i < grown; ++i)
        fresh[i] = Entry{kNoKey, &s_NoPool, &s_NoPool};
    Entry* old = m_Entries;
    m_Entries = fresh;
    m_Mask = grown - 1;
    // For 32 entries the shift is 59, so Slot keeps the top 5 bits of the product, giving 0 to 31.
    m_HashShift = 64 - FloorLog2(grown);
    m_Used = 0;
    for (size_t i = 0; i < capacity; ++i)
        if (old[i].key != kNoKey)
            Place(old[i]);
    if (old != s_EmptyTable)
        LowLevelAllocator::Free(old);
    return true;
}

bool PoolAddressTable::Insert(const PoolRange* pool)
{
    if (m_Broken)
        return false;
    // With 1 MB chunks, a 1 MB pool at 0x180000 spans keys 1 and 2.
    uintptr_t begin = reinterpret_cast<uintptr_t>(pool->memory) >> m_ChunkShift;
    uintptr_t end = (reinterpret_cast<uintptr_t>(pool->memory) + pool->size - 1) >> m_ChunkShift;
    // Room is requested as if every chunk were new. On failure the table stays broken until Clear.
    if (!Reserve(m_Used + (end - begin + 1)))
    {
        m_Broken = true;
        return false;
    }
    for (uintptr_t key = begin; key <= end; ++key)
    {
        size_t slot = Slot(key);
        while (m_Entries[slot].key != kNoKey && m_Entries[slot].key != key)
            slot = (slot + 1) & m_Mask;
        Entry& entry = m_Entries[slot];
        // The first pool of a chunk goes into first and the next into second. Any later pool turns
        // second into s_Crowded, which stays until Clear.
        if (entry.key == kNoKey)
        {
            entry = Entry{key, pool, &s_NoPool};
            ++m_Used;
        }
        else if (entry.second == &s_NoPool)
            entry.second = pool;
        else
            entry.second = &s_Crowded;
    }
    return true;
}
