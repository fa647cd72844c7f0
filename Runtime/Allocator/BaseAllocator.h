// BaseAllocator: the interface every allocator of the memory manager implements, with its byte counters.
// Counters are 32-bit like the block headers; an allocator updates them under its own lock (see each subclass).
#pragma once

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int alignment) = 0;
    // Base: cannot reallocate, returns null.
    virtual void* Reallocate(void* block, size_t size, int alignment);
    virtual void Deallocate(void* block) = 0;
    // Contains and Deallocate in one step (one lock where the allocator takes one): false when not held.
    virtual bool TryDeallocate(void* block)
    {
        if (!Contains(block))
            return false;
        Deallocate(block);
        return true;
    }
    // Whether this allocator holds the block (the address it handed out).
    virtual bool Contains(const void* block) = 0;
    virtual bool IsAvailableOnThisThread() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool ValidatePointer(void*) { return true; }

    virtual size_t GetUsedBytes() const { return m_UsedBytes; }
    virtual size_t GetUsedAndOverheadBytes() const { return m_UsedBytes + m_OverheadBytes; }
    virtual size_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual size_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual void GetFreeBlockHistogram(uint32_t*, int) {}
    virtual void GetUsedBlockHistogram(uint32_t*, int) {}
    virtual size_t GetPtrSize(const void*) const { return 0; }
    virtual void* GetAllocationHeader(const void*) const { return nullptr; }
    virtual const char* GetName() const { return m_Name; }

    // Per-thread set-up and tear-down; only the per-thread temporary allocator does anything here.
    virtual void ThreadInitialize(BaseAllocator*) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool) {}

    uint32_t GetAllocationCount() const { return m_NumAllocations; }
    uint32_t GetSequenceNumber() const { return m_SequenceNumber; }

protected:
    // Accounting shared by the heap allocators: every block costs its size plus kBlockOverhead bytes.
    void RegisterAllocationData(size_t size, size_t overhead)
    {
        m_UsedBytes += static_cast<uint32_t>(size);
        m_OverheadBytes += static_cast<uint32_t>(overhead);
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        ++m_NumAllocations;
    }
    void RegisterDeallocationData(size_t size, size_t overhead)
    {
        m_UsedBytes -= static_cast<uint32_t>(size);
        m_OverheadBytes -= static_cast<uint32_t>(overhead);
        --m_NumAllocations;
    }

    const char* m_Name;
    uint32_t m_SequenceNumber;
    uint32_t m_UsedBytes;
    uint32_t m_ReservedBytes;
    uint32_t m_OverheadBytes;
    uint32_t m_PeakUsedBytes;
    uint32_t m_NumAllocations;
};

// Sizes the 32-bit block headers can describe: larger requests fail like an exhausted heap.
enum : size_t { kMaxAllocationSize = 0x7FFFFF00u };

inline size_t AlignSize(size_t size, size_t alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}
