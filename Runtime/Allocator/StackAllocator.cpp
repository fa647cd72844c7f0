// Per-thread temporary stack: bump allocation, deferred frees and the overflow chain.
#include "Runtime/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Right before every block's data: its size and out-of-order-freed flag, the previous (older) block and the raw
// start of the block (where the header area begins, or the overflow allocation).
struct StackBlockHeader
{
    // The size is shifted left by one, and the low bit is set once the block is freed out of
    // order. A size must therefore fit in 31 bits.
    uint32_t sizeAndFreed; // (size << 1) | F
    // The caller address of the next older block, or null for the oldest.
    void* previous;
    // For an overflow block, this is the pointer that Pop gives back to the memory manager.
    void* raw;
};

namespace
{
const uint32_t kFreedBit = 1u;

// The header holds pointers: blocks are at least pointer-aligned.
size_t EffectiveAlignment(int alignment)
{
    // A zero or negative alignment counts as 1, and anything below the header's own alignment is
    // raised to it.
    size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    return a < alignof(StackBlockHeader) ? alignof(StackBlockHeader) : a;
}

size_t HeaderAreaSize(size_t alignment)
{
    // The header size is rounded up to the alignment, so an aligned raw start gives an aligned
    // caller address. For example, a 24-byte header at alignment 16 takes 32 bytes.
    return AlignSize(sizeof(StackBlockHeader), alignment);
}

size_t TotalSize(size_t size, size_t alignment, size_t headerArea)
{
    // This is size plus header area, rounded up to the alignment: 50 bytes with a 32-byte header
    // area at alignment 16 need 96.
    return (size + alignment + headerArea - 1) & ~(alignment - 1);
}

uintptr_t AlignUp(uintptr_t address, size_t alignment)
{
    return (address + alignment - 1) & ~uintptr_t(alignment - 1);
}
} // namespace

size_t StackAllocator::GetHeaderSize()
{
    return sizeof(StackBlockHeader);
}

StackBlockHeader* StackAllocator::HeaderOf(const void* block)
{
    return reinterpret_cast<StackBlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                               sizeof(StackBlockHeader));
}

StackAllocator::StackAllocator(size_t capacity, const char* name, MemoryManager* owner)
    : BaseAllocator(name), m_Buffer(nullptr), m_Capacity(0), m_Newest(nullptr), m_Owner(owner)
{
    // A failed Malloc leaves the capacity at 0. InBuffer is then always false, and every block
    // becomes an overflow block.
    m_Buffer = static_cast<char*>(LowLevelAllocator::Malloc(capacity));
    if (m_Buffer)
        m_Capacity = capacity;
}

StackAllocator::~StackAllocator()
{
    // Popping returns every overflow block to the manager, whether or not it was marked freed.
    while (m_Newest)
        Pop();
    LowLevelAllocator::Free(m_Buffer);
}

MemoryManager& StackAllocator::Owner() const
{
    return m_Owner ? *m_Owner : GetMemoryManager();
}

bool StackAllocator::InBuffer(const void* block) const
{
    const char* at = static_cast<const char*>(block);
    return m_Buffer && at >= m_Buffer && at < m_Buffer + m_Capacity;
}

size_t StackAllocator::GetPtrSize(const void* block) const
{
    return HeaderOf(block)->sizeAndFreed >> 1;
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    size_t a = EffectiveAlignment(alignment);
    size_t h = HeaderAreaSize(a);
    size_t total = TotalSize(size, a, h);

    // The top is the end of the newest block's data. When the newest block is an overflow block,
    // the top lies outside the buffer, so the new block overflows too.
    uintptr_t top = m_Newest ? reinterpret_cast<uintptr_t>(m_Newest) + GetPtrSize(m_Newest)
                             : reinterpret_cast<uintptr_t>(m_Buffer);
    char* start = reinterpret_cast<char*>(AlignUp(top, a));
    char* raw;
    // The comparison is strict, so a request needing exactly the remaining bytes still overflows.
    if (InBuffer(start) && total < static_cast<size_t>(m_Buffer + m_Capacity - start))
    {
        raw = start;
    }
    else
    {
        raw = static_cast<char*>(Owner().Allocate(total, a, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory,
                                                  "", __LINE__));
        if (!raw)
            return nullptr;
    }
    char* caller = raw + h;
    StackBlockHeader* header = HeaderOf(caller);
    header->sizeAndFreed = static_cast<uint32_t>(size << 1);
    header->previous = m_Newest;
    header->raw = raw;
    m_Newest = caller;
    m_UsedBytes += static_cast<uint32_t>(size);
    // Only the header struct counts as overhead, not the alignment padding in front of it.
    m_OverheadBytes += static_cast<uint32_t>(sizeof(StackBlockHeader));
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
    ++m_NumAllocations;
    return caller;
}

void StackAllocator::Pop()
{
    StackBlockHeader* header = HeaderOf(m_Newest);
    void* raw = header->raw;
    bool overflow = !InBuffer(m_Newest);
    m_UsedBytes -= header->sizeAndFreed >> 1;
    m_OverheadBytes -= static_cast<uint32_t>(sizeof(StackBlockHeader));
    --m_NumAllocations;
    m_Newest = header->previous;
    // In-buffer blocks need no freeing, because moving m_Newest down releases their space.
    if (overflow)
        Owner().Deallocate(raw, kMemTempOverflow);
}

void StackAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    // A marked block's bytes stay in the used total until the block is popped.
    if (block != m_Newest)
    {
        HeaderOf(block)->sizeAndFreed |= kFreedBit;
        return;
    }
    // Freeing the newest block also pops every marked block beneath it. With A, B and C live and B
    // freed, freeing C pops both C and B and leaves A as the newest.
    Pop();
    while (m_Newest && (HeaderOf(m_Newest)->sizeAndFreed & kFreedBit))
        Pop();
}

void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    size_t a = EffectiveAlignment(alignment);
    StackBlockHeader* header = HeaderOf(block);
    size_t oldSize = header->sizeAndFreed >> 1;

    // The in-place path needs the block to be aligned for the new alignment already. A block that
    // is not the newest may only shrink or keep its size.
    if (InBuffer(block) && (reinterpret_cast<uintptr_t>(block) & (a - 1)) == 0)
    {
        bool fits = size <= oldSize;
        if (block == m_Newest)
        {
            // The newest block may grow into the room left above it.
            uintptr_t alignedTop = AlignUp(reinterpret_cast<uintptr_t>(block) + oldSize, a);
            uintptr_t end = reinterpret_cast<uintptr_t>(m_Buffer + m_Capacity);
            size_t room = alignedTop <= end ? end - alignedTop : 0;
            // Growth must need strictly fewer bytes than the block's own bytes plus the room after
            // its aligned end.
            fits = size < room + oldSize;
        }
        if (fits)
        {
            header->sizeAndFreed = static_cast<uint32_t>(size << 1) | (header->sizeAndFreed & kFreedBit);
            m_UsedBytes += static_cast<uint32_t>(size) - static_cast<uint32_t>(oldSize);
            if (m_UsedBytes > m_PeakUsedBytes)
                m_PeakUsedBytes = m_UsedBytes;
            return block;
        }
    }

    if (!InBuffer(block))
    {
        // An overflow block: grow it through the manager and relink the chain to its new address.
        size_t h = HeaderAreaSize(a);
        void* oldRaw = header->raw;
        size_t headerOffset = static_cast<char*>(block) - static_cast<char*>(oldRaw);
        // The header area depends on the alignment, so a block made with a different alignment
        // cannot be resized this way.
        if (headerOffset != h)
            return nullptr; // allocated with another alignment: the caller keeps the old block
        char* raw = static_cast<char*>(Owner().Reallocate(oldRaw, TotalSize(size, a, h), a, kMemTempOverflow,
                                                          kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (!raw)
            return nullptr;
        char* caller = raw + h;
        // Only the size and raw fields are rewritten. The freed bit and the previous link are read
        // from the header at its new address.
        StackBlockHeader* moved = HeaderOf(caller);
        moved->sizeAndFreed = static_cast<uint32_t>(size << 1) | (moved->sizeAndFreed & kFreedBit);
        moved->raw = raw;
        m_UsedBytes += static_cast<uint32_t>(size) - static_cast<uint32_t>(oldSize);
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        if (block == m_Newest)
        {
            m_Newest = caller;
            return caller;
        }
        // Allocate places every block newer than an overflow block outside the buffer too, so the
        // walk can stop at the first in-buffer block.
        for (void* younger = m_Newest; younger && !InBuffer(younger); younger = HeaderOf(younger)->previous)
        {
            if (HeaderOf(younger)->previous == block)
            {
                HeaderOf(younger)->previous = caller;
                return caller;
            }
        }
        ReportMessage("Allocation no found in temp allocation list", 0, "", 182, kModeFatal);
        return caller;
    }

    // A buffer block that does not fit is copied to a newly allocated block. If the old block was
    // the newest, it no longer is, so Deallocate only marks it.
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

bool StackAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    if (block == m_Newest)
        return true;
    // While the stack is not empty, any address inside the buffer counts, not only the start of a
    // block.
    if (m_Newest && InBuffer(block))
        return true;
    for (void* b = m_Newest; b && !InBuffer(b); b = HeaderOf(b)->previous)
        if (b == block)
            return true;
    return false;
}
