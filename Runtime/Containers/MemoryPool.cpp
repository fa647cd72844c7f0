// Fixed-block pools, the global pool registry and the shared pool.
#include "Runtime/Containers/MemoryPool.h"

#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

#include <cstring>

namespace
{
// A free block holds the link to the next one: blocks are at least a pointer wide. Blocks need not be
// pointer-aligned (12-byte blocks are not), so links are copied rather than dereferenced.
const int kMinBlockSize = sizeof(void*);

void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
} // namespace

MemoryPool::MemoryPool(bool, const char* name, int blockSize, int bubbleSize, MemoryLabel label)
    : MemoryPool(name, blockSize, bubbleSize, label)
{
}

MemoryPool::MemoryPool(const char*, int blockSize, int bubbleSize, MemoryLabel label)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize)
    , m_BubbleSize(bubbleSize)
    , m_BlocksPerBubble(0)
    , m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocateMemoryAutomatically(true)
    , m_Label(label)
{
    // A bubble smaller than one block would hold none, and its "first block" would lie past its end.
    if (m_BubbleSize < m_BlockSize)
        m_BubbleSize = m_BlockSize;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles.clear_dealloc();
}

bool MemoryPool::AllocNewBubble()
{
    if (!m_AllocateMemoryAutomatically)
        return false;
    char* bubble = static_cast<char*>(AllocateWithLabelAndOptions(
        m_BubbleSize, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (!bubble)
        return false;
    m_Bubbles.push_back(bubble);
    // Front to back, the last block leading on to whatever was free before.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        WriteLink(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    WriteLink(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
    return true;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        ReportMessage(FormatString("requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                                   m_BlockSize)
                          .c_str(),
                      0, "", 146, kModeError);
        return nullptr;
    }
    if (!m_HeadOfFreeList && !AllocNewBubble())
    {
        ReportMessage("out of memory!", 0, "", 127, kModeError);
        return nullptr;
    }
    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (!block)
        return;
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

namespace
{
typedef dynamic_array<MemoryPool*> PoolRegistry;
PoolRegistry* g_PoolRegistry = nullptr;
MemoryPool* g_SharedPool = nullptr;

PoolRegistry& GetPoolRegistry()
{
    // Made on first use: another file's static initialiser may register a pool before this file's runs.
    if (!g_PoolRegistry)
        g_PoolRegistry = CORVANE_NEW(PoolRegistry, kMemPoolAllocId)(kMemPoolAllocId);
    return *g_PoolRegistry;
}

void CleanupPoolRegistry()
{
    if (!g_PoolRegistry)
        return;
    for (MemoryPool* pool : *g_PoolRegistry)
        CORVANE_DELETE(pool, kMemPoolAllocId);
    CORVANE_DELETE(g_PoolRegistry, kMemPoolAllocId);
    g_PoolRegistry = nullptr;
    g_SharedPool = nullptr;
}

[[maybe_unused]] void* g_PoolRegistryRegistration =
    RegisterInitializeAndCleanupCallbacks(nullptr, nullptr, &CleanupPoolRegistry, 0);
} // namespace

void RegisterMemoryPool(MemoryPool* pool)
{
    if (pool)
        GetPoolRegistry().push_back(pool);
}

size_t GetRegisteredMemoryPoolCount()
{
    return g_PoolRegistry ? g_PoolRegistry->size() : 0;
}

MemoryPool& GetMemoryPoolAllocator()
{
    if (!g_SharedPool)
    {
        g_SharedPool = CORVANE_NEW(MemoryPool, kMemPoolAllocId)(true, "mempoolalloc", 20, 32 * 1024, kMemPoolAllocId);
        RegisterMemoryPool(g_SharedPool);
    }
    return *g_SharedPool;
}
