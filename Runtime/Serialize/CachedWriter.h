// The write cursor of the binary write visitor: scalar writes stay inline inside the locked block, crossings go
// out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheWriter.h"

// Lives for one object transfer: InitWrite, the transfer, then CompleteWriting. A write that would end exactly at
// the block end takes the slow path, so after it the next block is already locked.
class CachedStreamWriter
{
public:
    CachedStreamWriter() = default;
    ~CachedStreamWriter();
    CachedStreamWriter(const CachedStreamWriter&) = delete;
    CachedStreamWriter& operator=(const CachedStreamWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);
    // Releases the block and completes the sink with the final position. Returns the sink's success.
    bool CompleteWriting();

    template<class T>
    void Write(const T& data)
    {
        if (m_CacheEnd - m_ActiveWriter > static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(m_ActiveWriter, &data, sizeof(T));
            m_ActiveWriter += sizeof(T);
        }
        else
        {
            WriteAcrossBlocks(&data, sizeof(T));
        }
    }
    void Write8(uint8_t data) { Write(data); }
    void Write16(uint16_t data) { Write(data); }
    void Write32(uint32_t data) { Write(data); }

    void WriteBytes(const void* data, size_t size);
    // Zero bytes up to the next multiple of 4.
    void Align4();
    size_t GetPosition() const;

    CacheWriterBase* GetCacher() const { return m_Cacher; }
    int GetLockedBlock() const { return m_Block; }

    // Exposed for the out-of-line paths' tests; `size` is at most one block.
    void WriteAcrossBlocks(const void* data, size_t size);

private:
    void SetPosition(size_t position);

    uint8_t* m_ActiveWriter = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    int m_Block = -1;
    size_t m_CacheSize = 0;
    CacheWriterBase* m_Cacher = nullptr;
};
