// Block sinks for CachedStreamWriter.
#include "Runtime/Serialize/CacheWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

int MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t offset = kBlockSize * block;
    const size_t size = std::max(m_Buffer.size(), offset + kBlockSize);
    // Doubling keeps a long stream of blocks at amortised constant cost.
    if (m_Buffer.capacity() < size)
        m_Buffer.reserve(std::max(size, 2 * m_Buffer.capacity()));
    m_Buffer.resize_uninitialized(size);
    *begin = m_Buffer.data() + offset;
    *end = *begin + kBlockSize;
    m_LockCount++;
    return static_cast<int>(kBlockSize);
}

void MemoryCacheWriter::UnlockCacheBlock(size_t)
{
    m_LockCount--;
}

bool MemoryCacheWriter::CompleteWriting(size_t finalLength)
{
    m_Buffer.resize_initialized(finalLength, 0);
    m_Buffer.shrink_to_fit();
    return true;
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

int BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    while (m_Blocks.size() <= block)
        m_Blocks.push_back(static_cast<uint8_t*>(CORVANE_MALLOC_ALIGNED(m_Label, kBlockSize, 16)));
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    m_LockCount++;
    return static_cast<int>(kBlockSize);
}

void BlockMemoryCacheWriter::UnlockCacheBlock(size_t)
{
    m_LockCount--;
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t finalLength)
{
    m_Length = finalLength;
    // One block more than the whole ones: the writer has locked it when the length ends exactly on a block end.
    const size_t keep = finalLength / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    // A length beyond what was ever locked still gets its blocks, zeroed, so a reader never indexes past the array.
    while (m_Blocks.size() < keep)
    {
        uint8_t* block = static_cast<uint8_t*>(CORVANE_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
        std::memset(block, 0, kBlockSize);
        m_Blocks.push_back(block);
    }
    return true;
}
