// ChunkedLinearAllocator: a bump allocator over a list of blocks, for owners that place many small objects and drop
// them all at once (the terrain's tree renderers). It runs no destructors: the owner destroys what it placed before
// resetting. One owner, one thread; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class ChunkedLinearAllocator
{
public:
    ChunkedLinearAllocator(uint32_t blockSize, MemoryLabel label);
    ~ChunkedLinearAllocator();
    ChunkedLinearAllocator(const ChunkedLinearAllocator&) = delete;
    ChunkedLinearAllocator& operator=(const ChunkedLinearAllocator&) = delete;

    // Alignment: a power of two (blocks start 16-byte aligned). Never null: running out of memory stops the
    // process through the memory manager.
    void* Allocate(size_t size, size_t alignment);
    // Frees every block but the first and rewinds the first; with freeAll every block goes.
    void Reset(bool freeAll);
    // Appends a block of the larger of the block size and minimumSize bytes.
    void AddBlock(size_t minimumSize);

    size_t GetBlockCount() const;

private:
    struct Block
    {
        Block* next;
        Block* prev;
        char* start;
        char* cursor;
        uint32_t capacity;
        MemoryLabel label;
    };
    void RemoveBlock(Block* block);

    Block* m_First;
    Block* m_Last;
    uint32_t m_BlockSize;
    MemoryLabel m_Label;
};
