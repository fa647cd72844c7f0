// MemoryPool: hands out blocks of one size from a free list, growing a bubble (a chunk of blocks) at a time; the
// global pool registry; and the shared 20-byte pool. Pools take no lock: each is used by one thread at a time.
#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"

class MemoryPool
{
public:
    // The first argument is accepted for callers that pass it and has no effect; every pool may grow.
    // The name is not kept. Blocks are at least a pointer wide (they hold the free-list link while free); a bubble
    // holds at least one block.
    MemoryPool(bool threadSafe, const char* name, int blockSize, int bubbleSize, MemoryLabel label);
    MemoryPool(const char* name, int blockSize, int bubbleSize, MemoryLabel label);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with a message) for a size above the block size or when no bubble can be had.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null is ignored.
    void Deallocate(void* block);

    int GetBlockSize() const { return m_BlockSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    bool AllocNewBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    MemoryLabel m_Label;
};

// Appends a pool to the global registry, which owns it from then on (it is deleted, under "PoolAlloc", at the
// registered clean-up).
void RegisterMemoryPool(MemoryPool* pool);
size_t GetRegisteredMemoryPoolCount();
// The shared pool of 20-byte blocks in 32 KB bubbles ("mempoolalloc", label "PoolAlloc"), made on first use.
MemoryPool& GetMemoryPoolAllocator();
