// The general heap and its address map.
#include "Runtime/Allocator/CorvaneDefaultAllocator.h"

#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

namespace
{
struct MapIndex
{
    uint32_t high, l1, l2, l3, word, bit;
};

MapIndex IndexOf(const void* block)
{
    uint64_t address = reinterpret_cast<uintptr_t>(block);
    uint32_t low = static_cast<uint32_t>(address);
    return MapIndex{static_cast<uint32_t>(address >> 32), (low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31,
                    (low >> 9) & 15, (low >> 4) & 31};
}
} // namespace

CorvaneDefaultAllocator::CorvaneDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Regions(nullptr), m_RegionCount(0), m_RegionCapacity(0)
{
    for (SpareTable& spare : m_Spares)
        spare = SpareTable{nullptr, 0};
}

CorvaneDefaultAllocator::~CorvaneDefaultAllocator()
{
    // Blocks still live are not freed (their owners may outlive us); the map itself is ours.
    for (int r = 0; r < m_RegionCount; ++r)
    {
        Level1* l1 = m_Regions[r].table;
        for (Level2* l2 : l1->children)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->children)
                    LowLevelAllocator::Free(leaf);
                LowLevelAllocator::Free(l3);
            }
            LowLevelAllocator::Free(l2);
        }
        LowLevelAllocator::Free(l1);
    }
    LowLevelAllocator::Free(m_Regions);
    for (SpareTable& spare : m_Spares)
        LowLevelAllocator::Free(spare.table);
}

void* CorvaneDefaultAllocator::NewTable(size_t bytes)
{
    void* table = nullptr;
    for (SpareTable& spare : m_Spares)
    {
        if (spare.table && spare.bytes == bytes)
        {
            table = spare.table; // emptied tables are all zero again
            spare.table = nullptr;
            break;
        }
    }
    if (!table)
        table = LowLevelAllocator::Calloc(1, bytes);
    if (table)
        m_OverheadBytes += static_cast<uint32_t>(bytes);
    return table;
}

// One emptied table per size is kept back: blocks come and go around the same addresses, and freeing a table only
// to make it again on the next allocation would cost two system-heap calls each time.
void CorvaneDefaultAllocator::FreeTable(void* table, size_t bytes)
{
    m_OverheadBytes -= static_cast<uint32_t>(bytes);
    for (SpareTable& spare : m_Spares)
    {
        if (!spare.table && (spare.bytes == bytes || spare.bytes == 0))
        {
            spare.table = table;
            spare.bytes = bytes;
            return;
        }
    }
    LowLevelAllocator::Free(table);
}

bool CorvaneDefaultAllocator::AddToMap(const void* block)
{
    MapIndex index = IndexOf(block);
    Region* region = nullptr;
    for (int r = 0; r < m_RegionCount; ++r)
        if (m_Regions[r].high == index.high)
            region = &m_Regions[r];
    if (!region)
    {
        if (m_RegionCount == m_RegionCapacity)
        {
            int capacity = m_RegionCapacity ? m_RegionCapacity * 2 : 8;
            Region* grown =
                static_cast<Region*>(LowLevelAllocator::Realloc(m_Regions, capacity * sizeof(Region)));
            if (!grown)
                return false;
            m_Regions = grown;
            m_RegionCapacity = capacity;
        }
        Level1* table = static_cast<Level1*>(NewTable(sizeof(Level1)));
        if (!table)
            return false;
        region = &m_Regions[m_RegionCount++];
        *region = Region{index.high, table};
    }
    Level1* l1 = region->table;
    Level2*& l2 = l1->children[index.l1];
    if (!l2 && !(l2 = static_cast<Level2*>(NewTable(sizeof(Level2)))))
        return false;
    Level3*& l3 = l2->children[index.l2];
    if (!l3 && !(l3 = static_cast<Level3*>(NewTable(sizeof(Level3)))))
        return false;
    Leaf*& leaf = l3->children[index.l3];
    if (!leaf && !(leaf = static_cast<Leaf*>(NewTable(sizeof(Leaf)))))
        return false;
    // Counts only rise once every level exists, so a failure above leaves nothing half-counted (empty tables
    // created on the way are kept for the next block and freed with the allocator).
    leaf->bits[index.word] |= 1u << index.bit;
    ++leaf->count;
    ++l3->count;
    ++l2->count;
    ++l1->count;
    return true;
}

bool CorvaneDefaultAllocator::RemoveFromMap(const void* block)
{
    MapIndex index = IndexOf(block);
    int r = 0;
    while (r < m_RegionCount && m_Regions[r].high != index.high)
        ++r;
    if (r == m_RegionCount)
        return false;
    Level1* l1 = m_Regions[r].table;
    Level2* l2 = l1->children[index.l1];
    Level3* l3 = l2 ? l2->children[index.l2] : nullptr;
    Leaf* leaf = l3 ? l3->children[index.l3] : nullptr;
    if (!leaf || !(leaf->bits[index.word] & (1u << index.bit)))
        return false;
    leaf->bits[index.word] &= ~(1u << index.bit);
    if (--leaf->count == 0)
    {
        FreeTable(leaf, sizeof(Leaf));
        l3->children[index.l3] = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeTable(l3, sizeof(Level3));
        l2->children[index.l2] = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeTable(l2, sizeof(Level2));
        l1->children[index.l1] = nullptr;
    }
    if (--l1->count == 0)
    {
        FreeTable(l1, sizeof(Level1));
        m_Regions[r] = m_Regions[--m_RegionCount];
    }
    return true;
}

bool CorvaneDefaultAllocator::IsInMap(const void* block) const
{
    MapIndex index = IndexOf(block);
    for (int r = 0; r < m_RegionCount; ++r)
    {
        if (m_Regions[r].high != index.high)
            continue;
        Level2* l2 = m_Regions[r].table->children[index.l1];
        Level3* l3 = l2 ? l2->children[index.l2] : nullptr;
        Leaf* leaf = l3 ? l3->children[index.l3] : nullptr;
        return leaf && (leaf->bits[index.word] & (1u << index.bit));
    }
    return false;
}

void* CorvaneDefaultAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    void* raw = LowLevelAllocator::Malloc(AllocationHeader::GetRequiredSize(size, alignment));
    if (!raw)
        return nullptr;
    void* caller = AllocationHeader::Write(raw, size, alignment);
    Mutex::AutoLock lock(m_Mutex);
    if (!AddToMap(caller))
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    RegisterAllocationData(size, AllocationHeader::kOverhead);
    m_ReservedBytes += static_cast<uint32_t>(size + AllocationHeader::kOverhead);
    return caller;
}

void CorvaneDefaultAllocator::Deallocate(void* block)
{
    TryDeallocate(block);
}

bool CorvaneDefaultAllocator::TryDeallocate(void* block)
{
    if (!block)
        return false;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!RemoveFromMap(block))
            return false;
        size_t size = AllocationHeader::GetSize(block);
        RegisterDeallocationData(size, AllocationHeader::kOverhead);
        m_ReservedBytes -= static_cast<uint32_t>(size + AllocationHeader::kOverhead);
    }
    LowLevelAllocator::Free(AllocationHeader::GetRaw(block));
    return true;
}

void* CorvaneDefaultAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    size_t oldSize = AllocationHeader::GetSize(block);
    size_t oldPadding = AllocationHeader::GetPaddingOf(block);
    void* oldRaw = AllocationHeader::GetRaw(block);
    // Unrecord first: once the system heap has the old address back, another thread may be given it.
    {
        Mutex::AutoLock lock(m_Mutex);
        RemoveFromMap(block);
        RegisterDeallocationData(oldSize, AllocationHeader::kOverhead);
        m_ReservedBytes -= static_cast<uint32_t>(oldSize + AllocationHeader::kOverhead);
    }
    // The data still sits behind the old padding until it is moved: the block must hold it there too (the old
    // padding can exceed the new alignment's).
    size_t slack = oldPadding + 1 > size_t(alignment) ? oldPadding + 1 : size_t(alignment);
    void* raw = LowLevelAllocator::Realloc(oldRaw, AllocationHeader::GetRequiredSize(size, slack));
    void* caller = block;
    size_t recordedSize = oldSize;
    if (raw)
    {
        size_t newPadding = AllocationHeader::GetPadding(raw, alignment);
        caller = static_cast<char*>(raw) + newPadding + 4;
        if (newPadding != oldPadding)
            memmove(caller, static_cast<char*>(raw) + oldPadding + 4, oldSize < size ? oldSize : size);
        AllocationHeader::Write(raw, size, alignment);
        recordedSize = size;
    }
    Mutex::AutoLock lock(m_Mutex);
    // The map only fails when the system heap is exhausted; the block is then untracked and leaks rather than
    // being freed under a caller that still holds it.
    AddToMap(caller);
    RegisterAllocationData(recordedSize, AllocationHeader::kOverhead);
    m_ReservedBytes += static_cast<uint32_t>(recordedSize + AllocationHeader::kOverhead);
    return raw ? caller : nullptr; // on failure the old block stays valid and recorded
}

bool CorvaneDefaultAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    return IsInMap(block);
}

size_t CorvaneDefaultAllocator::GetPtrSize(const void* block) const
{
    return AllocationHeader::GetSize(block);
}

void* CorvaneDefaultAllocator::GetAllocationHeader(const void* block) const
{
    return const_cast<void*>(block);
}
