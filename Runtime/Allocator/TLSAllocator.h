// TLSAllocator: gives every thread its own allocator (a StackAllocator) through a thread-local slot; the memory
// manager's "ALLOC_TEMP_THREAD". The 128 slots list the allocators of living threads for the statistics; each
// thread writes only its own slot, at its start and end, without a lock.
#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"

class MemoryManager;

template <class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    enum { kMaxThreadAllocators = 128 };

    // owner frees the per-thread allocator objects (the process's manager when null).
    explicit TLSAllocator(const char* name, MemoryManager* owner = nullptr);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool IsAvailableOnThisThread() const override;
    bool CheckIntegrity() override { return true; }
    size_t GetUsedBytes() const override;
    size_t GetUsedAndOverheadBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetPtrSize(const void* block) const override;
    void* GetAllocationHeader(const void*) const override { return nullptr; }
    // Adopts the calling thread's allocator (made by the memory manager under "Manager").
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Destroys the calling thread's allocator and frees its object under "Manager".
    void ThreadCleanup() override;
    void FrameMaintenance(bool) override {}

    UnderlyingAllocator* GetCurrentAllocator() const;
    // Whether the calling thread's allocator holds the block (its newest block, or Contains).
    bool HoldsBlock(const void* block) const;

private:
    MemoryManager& Owner() const;

    // Defined (and only touched) in TLSAllocator.cpp, which instantiates the class for StackAllocator.
    static thread_local UnderlyingAllocator* s_Current;
    static std::atomic<int> s_InstanceCount;
    UnderlyingAllocator* m_Slots[kMaxThreadAllocators];
    MemoryManager* m_Owner;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
