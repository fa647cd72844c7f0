// Finds the dynamic-heap pool that holds an address in constant time: a hash table keyed by the address's chunk
// (a power of two near the pool size), each chunk naming the at most two pools that overlap it.
// Not thread safe: the dynamic heap guards it with its own lock, like the pool lists it mirrors.
#pragma once

#include <cstddef>
#include <cstdint>

// The address range of one pool; the heap's pool record starts with it.
struct PoolRange
{
    char* memory;
    size_t size;

    bool Holds(const void* at) const
    {
        return static_cast<uintptr_t>(static_cast<const char*>(at) - memory) < size;
    }
};

class PoolAddressTable
{
public:
    // Chunks are the largest power of two not above the usual pool size (at least 4 KB), so that a pool of that
    // size overlaps at most three chunks and a chunk at most two pools. Smaller pools (taken when the system heap is
    // short of memory) can crowd a chunk; such chunks send the caller to its own search.
    explicit PoolAddressTable(size_t usualPoolSize);
    ~PoolAddressTable();
    PoolAddressTable(const PoolAddressTable&) = delete;
    PoolAddressTable& operator=(const PoolAddressTable&) = delete;

    // Records a pool. False when no memory for the table could be had; from then on every lookup is unsure until
    // the next Clear.
    bool Insert(const PoolRange* pool);
    // Forgets every pool (the table's memory is kept for the next inserts).
    void Clear();

    // The pool that holds the address, or null when none does. unsure is set instead when the table cannot tell
    // (a crowded chunk, or a table that ran out of memory): the caller must search its pools itself.
    const PoolRange* Find(const void* at, bool& unsure) const;

    // The common case of Find, inline: the pool when the chunk's home entry names it, else null (which may be
    // wrong: then ask Find).
    const PoolRange* FindQuick(const void* at) const
    {
        // Empty places hold a range of no bytes, and an empty table has entries with no key, so that this needs
        // no test for either.
        uintptr_t key = reinterpret_cast<uintptr_t>(at) >> m_ChunkShift;
        const Entry& home = m_Entries[Slot(key)];
        if (home.key != key)
            return nullptr;
        if (home.first->Holds(at))
            return home.first;
        return home.second->Holds(at) ? home.second : nullptr;
    }

private:
    struct Entry
    {
        uintptr_t key;
        const PoolRange* first;
        const PoolRange* second;
    };
    // Chunk 0 holds no heap memory, so its key marks an empty entry.
    static const uintptr_t kNoKey = 0;

    // The second place of an entry overlapped by one pool, and of one overlapped by more than two; neither holds
    // an address.
    static inline const PoolRange s_NoPool = {nullptr, 0};
    static inline const PoolRange s_Crowded = {nullptr, 0};
    // The table before the first insert: every key lands on one of its two entries, which have none.
    static inline const Entry s_EmptyTable[2] = {{kNoKey, &s_NoPool, &s_NoPool}, {kNoKey, &s_NoPool, &s_NoPool}};
    size_t Slot(uintptr_t key) const
    {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_HashShift);
    }
    bool Reserve(size_t entries);
    void Place(const Entry& entry);

    bool Allocated() const { return m_Entries != s_EmptyTable; }

    Entry* m_Entries;  // s_EmptyTable (never written) until the first insert
    size_t m_Mask;     // capacity - 1 (a power of two)
    size_t m_Used;     // entries with a key
    int m_HashShift;   // 64 - log2(capacity), at most 63
    int m_ChunkShift;
    bool m_Broken;
};
