// Out-of-line paths of the write cursor: block changes and long runs.
#include "Runtime/Serialize/CachedWriter.h"

#include <algorithm>

CachedStreamWriter::~CachedStreamWriter()
{
    // Releases a block still held when CompleteWriting was never called.
    if (m_Block >= 0 && m_Cacher != nullptr)
        m_Cacher->UnlockCacheBlock(static_cast<size_t>(m_Block));
}

void CachedStreamWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    m_Block = 0;
    cacher.LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_ActiveWriter = m_CacheStart;
}

bool CachedStreamWriter::CompleteWriting()
{
    if (m_Cacher == nullptr)
        return false;
    // Taken before the block is released, because GetPosition needs the block index; it becomes
    // the sink's final length.
    const size_t position = GetPosition();
    if (m_Block >= 0)
        m_Cacher->UnlockCacheBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
    CacheWriterBase* cacher = m_Cacher;
    // The sink may move or shrink its storage now: later writes must not reach the released block.
    m_ActiveWriter = m_CacheStart = m_CacheEnd = nullptr;
    m_Cacher = nullptr;
    return cacher->CompleteWriting(position);
}

size_t CachedStreamWriter::GetPosition() const
{
    if (m_Block < 0)
        return 0;
    return static_cast<size_t>(m_ActiveWriter - m_CacheStart) + static_cast<size_t>(m_Block) * m_CacheSize;
}

void CachedStreamWriter::SetPosition(size_t position)
{
    const size_t block = position / m_CacheSize;
    if (static_cast<int>(block) != m_Block)
    {
        // The old block is released before the new one is locked. A MemoryCacheWriter may
        // reallocate its buffer on that lock, so only the fresh pointers are used.
        m_Cacher->UnlockCacheBlock(static_cast<size_t>(m_Block));
        m_Block = static_cast<int>(block);
        m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    }
    m_ActiveWriter = m_CacheStart + (position - block * m_CacheSize);
}

void CachedStreamWriter::WriteAcrossBlocks(const void* data, size_t size)
{
    if (m_Cacher == nullptr || m_Block < 0)
        return; // not started, or already completed

    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t position = GetPosition();
    // Example with 256-byte blocks: 4 bytes at offset 254 copy 2 here, move to the next block and
    // copy the other 2 at its start.
    const size_t fits = std::min(size, static_cast<size_t>(m_CacheEnd - m_ActiveWriter));
    if (fits != 0)
        std::memcpy(m_ActiveWriter, in, fits);
    SetPosition(position + size);
    if (size > fits)
        std::memcpy(m_CacheStart, in + fits, size - fits);
}

void CachedStreamWriter::WriteBytes(const void* data, size_t size)
{
    // The strict less-than sends a run ending exactly at the block end to the slow path, so the
    // next block is locked afterwards.
    if (m_CacheEnd - m_ActiveWriter > 0 && size < static_cast<size_t>(m_CacheEnd - m_ActiveWriter))
    {
        if (size != 0)
            std::memcpy(m_ActiveWriter, data, size);
        m_ActiveWriter += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (size != 0)
    {
        const size_t chunk = std::min(size, m_CacheSize);
        WriteAcrossBlocks(in, chunk);
        in += chunk;
        size -= chunk;
    }
}

void CachedStreamWriter::Align4()
{
    // Each zero may cross into a new block, which starts at offset 0 and so ends the loop.
    while ((m_ActiveWriter - m_CacheStart) % 4 != 0)
        Write8(0);
}
