// Block list and bump allocation of the chunked linear allocator.
#include "Runtime/Containers/ChunkedLinearAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"

ChunkedLinearAllocator::ChunkedLinearAllocator(uint32_t blockSize, MemoryLabel label)
    : m_First(nullptr), m_Last(nullptr), m_BlockSize(blockSize), m_Label(label)
{
}

ChunkedLinearAllocator::~ChunkedLinearAllocator()
{
    // freeAll releases the first block too, so no block outlives the allocator.
    Reset(true);
}

void ChunkedLinearAllocator::AddBlock(size_t minimumSize)
{
    // A request bigger than the block size gets a block of exactly its own size. For example, with
    // a block size of 4096, a 10000-byte request gets a 10000-byte block.
    size_t capacity = minimumSize > m_BlockSize ? minimumSize : m_BlockSize;
    // The Block header comes from the pool label and the payload from m_Label. RemoveBlock frees
    // each under the label it was taken with.
    Block* block = static_cast<Block*>(AllocateWithLabel(sizeof(Block), kMemPoolAllocId, 16, "", __LINE__));
    block->start = static_cast<char*>(
        AllocateWithLabelAndOptions(capacity, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    block->cursor = block->start;
    block->capacity = static_cast<uint32_t>(capacity);
    block->label = m_Label;
    block->next = nullptr;
    block->prev = m_Last;
    if (m_Last)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
}

void* ChunkedLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // A new block starts 16-byte aligned; a larger alignment needs room for its padding too.
    size_t slack = alignment > 16 ? alignment - 1 : 0;
    if (!m_Last)
        AddBlock(size + slack);
    uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Last->cursor);
    // Bytes up to the next multiple of alignment. A cursor ending in 0x28 with alignment 16 gives
    // (16 − 8) & 15 = 8; an already aligned cursor gives 0.
    size_t padding = (alignment - (cursor & (alignment - 1))) & (alignment - 1);
    size_t left = static_cast<size_t>(m_Last->start + m_Last->capacity - m_Last->cursor);
    // The rest of the current block is left unused. Allocation only ever continues from the newest
    // block.
    if (padding + size > left)
    {
        AddBlock(size + slack);
        cursor = reinterpret_cast<uintptr_t>(m_Last->cursor);
        // The new block's cursor differs from the old one, so the padding is computed again for
        // it.
        padding = (alignment - (cursor & (alignment - 1))) & (alignment - 1);
    }
    char* result = m_Last->cursor + padding;
    m_Last->cursor = result + size;
    return result;
}

void ChunkedLinearAllocator::RemoveBlock(Block* block)
{
    // The payload is freed with the label stored in the block, not with the allocator's current
    // m_Label.
    FreeWithLabel(block->start, block->label);
    if (block->prev)
        block->prev->next = block->next;
    else
        m_First = block->next;
    if (block->next)
        block->next->prev = block->prev;
    else
        m_Last = block->prev;
    FreeWithLabel(block, kMemPoolAllocId);
}

void ChunkedLinearAllocator::Reset(bool freeAll)
{
    if (!m_First)
        return;
    // Without freeAll the loop stops when only the first block is left. That block is kept and
    // rewound below, so refilling needs no new allocation.
    while (m_Last && (freeAll || m_Last != m_First))
        RemoveBlock(m_Last);
    if (m_First)
        m_First->cursor = m_First->start;
}

size_t ChunkedLinearAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (Block* block = m_First; block; block = block->next)
        ++count;
    return count;
}
