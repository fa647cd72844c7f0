// StackAllocator: a per-thread last-in-first-out buffer for temporary blocks. Allocation bumps the top; a block
// freed out of order is only marked and popped once everything newer is gone. A request that does not fit becomes
// an overflow block from the memory manager ("TempOverflow"), and blocks after it overflow too until it is freed.
// Owned and used by one thread; no lock.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

class MemoryManager;
struct StackBlockHeader;

class StackAllocator : public BaseAllocator
{
public:
    // The buffer is taken at once. Overflow blocks come from owner (the process's manager when null).
    StackAllocator(size_t capacity, const char* name, MemoryManager* owner = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    size_t GetUsedBytes() const override { return m_UsedBytes; }
    size_t GetUsedAndOverheadBytes() const override { return m_UsedBytes + m_OverheadBytes; }
    size_t GetReservedBytes() const override { return m_Capacity; }
    size_t GetPtrSize(const void* block) const override;

    bool IsNewest(const void* block) const { return block != nullptr && block == m_Newest; }
    bool InBuffer(const void* block) const;
    // Bytes of header before every block's data (before rounding to the alignment).
    static size_t GetHeaderSize();

private:
    static StackBlockHeader* HeaderOf(const void* block);
    void Pop();
    MemoryManager& Owner() const;

    char* m_Buffer;
    size_t m_Capacity;
    void* m_Newest; // the caller address of the newest block, null when empty
    MemoryManager* m_Owner;
};
