// CorvaneDefaultAllocator: the general heap. Blocks come from the system heap with the shared block header; an
// address map records every live block at 16-byte granularity, so Contains never touches the block itself.
// The map keys the low 32 address bits through four levels (bits 25-31, 18-24, 13-17, then a leaf of 512 bits for
// bits 4-12); a small table of 4 GB regions keys the bits above, as this build has 64-bit addresses.
// Thread safety: m_Mutex guards the counters and the map; system heap calls run outside it.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class CorvaneDefaultAllocator : public BaseAllocator
{
public:
    explicit CorvaneDefaultAllocator(const char* name);
    ~CorvaneDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    // A block that is not in the map is left alone.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) const override;
    void* GetAllocationHeader(const void* block) const override;

private:
    struct Leaf
    {
        uint32_t count;
        uint32_t bits[16];
    };
    struct Level3
    {
        uint32_t count;
        Leaf* children[32];
    };
    struct Level2
    {
        uint32_t count;
        Level3* children[128];
    };
    struct Level1
    {
        uint32_t count;
        Level2* children[128];
    };
    struct Region
    {
        uint32_t high;
        Level1* table;
    };

    // All under m_Mutex.
    bool AddToMap(const void* block);
    bool RemoveFromMap(const void* block);
    bool IsInMap(const void* block) const;
    void* NewTable(size_t bytes);
    void FreeTable(void* table, size_t bytes);

    struct SpareTable
    {
        void* table;
        size_t bytes;
    };

    Mutex m_Mutex;
    SpareTable m_Spares[3]; // one emptied table of each size (the two upper levels have the same size)
    Region* m_Regions;
    int m_RegionCount;
    int m_RegionCapacity;
};
