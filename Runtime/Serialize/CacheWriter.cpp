// Block sinks for CachedStreamWriter.
#include "Runtime/Serialize/CacheWriter.h"

#include <algorithm>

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
