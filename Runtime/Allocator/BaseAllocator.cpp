// Allocator base: sequence numbers and the default answers.
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

namespace
{
// Sequence numbers start at 16; allocators may be built on any thread.
std::atomic<uint32_t> g_NextSequenceNumber{16};
} // namespace

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_SequenceNumber(g_NextSequenceNumber.fetch_add(1))
    , m_UsedBytes(0)
    , m_ReservedBytes(0)
    , m_OverheadBytes(0)
    , m_PeakUsedBytes(0)
    , m_NumAllocations(0)
{
}

BaseAllocator::~BaseAllocator() = default;

void* BaseAllocator::Reallocate(void*, size_t, int)
{
    return nullptr;
}
