// Per-thread temporary allocators, instantiated for StackAllocator.
#include "Runtime/Allocator/TLSAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"

// One pointer per thread. It is null until ThreadInitialize runs on that thread, and null again
// after ThreadCleanup.
template <class U>
thread_local U* TLSAllocator<U>::s_Current = nullptr;
template <class U>
std::atomic<int> TLSAllocator<U>::s_InstanceCount{0};

// A second instance only reports an error. It is still built and shares s_Current with the first
// instance.
template <class U>
TLSAllocator<U>::TLSAllocator(const char* name, MemoryManager* owner) : BaseAllocator(name), m_Owner(owner)
{
    // The thread-local slot is one per process, so a second instance shares it with the first.
    if (s_InstanceCount.fetch_add(1) > 0)
        ReportMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 19,
                      kModeError);
    for (U*& slot : m_Slots)
        slot = nullptr;
}

template <class U>
TLSAllocator<U>::~TLSAllocator()
{
    // Only the count drops here; allocators still listed in the slots are not destroyed.
    s_InstanceCount.fetch_sub(1);
}

template <class U>
bool TLSAllocator<U>::IsAvailableOnThisThread() const
{
    return s_Current != nullptr;
}

template <class U>
U* TLSAllocator<U>::GetCurrentAllocator() const
{
    return s_Current;
}

template <class U>
MemoryManager& TLSAllocator<U>::Owner() const
{
    return m_Owner ? *m_Owner : GetMemoryManager();
}

template <class U>
void* TLSAllocator<U>::Allocate(size_t size, int alignment)
{
    U* current = s_Current;
    return current ? current->Allocate(size, alignment) : nullptr;
}

template <class U>
bool TLSAllocator<U>::HoldsBlock(const void* block) const
{
    U* current = s_Current;
    // IsNewest is a single pointer comparison, so it is tried before the fuller Contains walk.
    return current && block && (current->IsNewest(block) || current->Contains(block));
}

template <class U>
void* TLSAllocator<U>::Reallocate(void* block, size_t size, int alignment)
{
    // Any block the calling thread's allocator does not hold, including null, gives null. This
    // Reallocate therefore never allocates from nothing.
    if (!HoldsBlock(block))
        return nullptr;
    return s_Current->Reallocate(block, size, alignment);
}

template <class U>
void TLSAllocator<U>::Deallocate(void* block)
{
    // A free on a thread without an allocator is ignored.
    if (U* current = s_Current)
        current->Deallocate(block);
}

template <class U>
bool TLSAllocator<U>::Contains(const void* block)
{
    U* current = s_Current;
    return current && current->Contains(block);
}

template <class U>
size_t TLSAllocator<U>::GetUsedBytes() const
{
    // Sums the allocators of every registered thread, not only the calling thread's.
    size_t total = 0;
    for (U* slot : m_Slots)
        if (slot)
            total += slot->GetUsedBytes();
    return total;
}

template <class U>
size_t TLSAllocator<U>::GetUsedAndOverheadBytes() const
{
    size_t total = 0;
    for (U* slot : m_Slots)
        if (slot)
            total += slot->GetUsedAndOverheadBytes();
    return total;
}

template <class U>
size_t TLSAllocator<U>::GetReservedBytes() const
{
    size_t total = 0;
    for (U* slot : m_Slots)
        if (slot)
            total += slot->GetReservedBytes();
    return total;
}

template <class U>
size_t TLSAllocator<U>::GetPtrSize(const void* block) const
{
    U* current = s_Current;
    return current ? current->GetPtrSize(block) : 0;
}

template <class U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    // The allocator must really be a U. If all 128 slots are taken, the thread still gets the
    // allocator but is left out of the statistics.
    U* adopted = static_cast<U*>(allocator);
    s_Current = adopted;
    for (U*& slot : m_Slots)
    {
        if (slot == nullptr)
        {
            slot = adopted;
            return;
        }
    }
}

template <class U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* current = s_Current;
    if (!current)
        return;
    // The allocator is unregistered from the thread and from the slots before it is destroyed.
    s_Current = nullptr;
    for (U*& slot : m_Slots)
        if (slot == current)
            slot = nullptr;
    // The object is destroyed in place and its memory is then freed under kMemManager, so it must
    // have come from the owner under that label.
    current->~U();
    Owner().Deallocate(current, kMemManager);
}

template class TLSAllocator<StackAllocator>;
