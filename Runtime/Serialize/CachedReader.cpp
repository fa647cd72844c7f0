// Out-of-line paths of the read cursor: block changes, long reads and the bounds checks.
#include "Runtime/Serialize/CachedReader.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Releases a block still held when the transfer never reached End; after End no block is held, so
// this does nothing.
CachedStreamReader::~CachedStreamReader()
{
    UnlockBlock();
}

void CachedStreamReader::LockBlock(size_t block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // The source reports the block's valid bytes through begin and end; the count it returns is
    // not used.
    m_Cacher->LockCacheBlock(block, &begin, &end);
    m_Block = static_cast<int>(block);
    m_CacheStart = begin;
    // Clamping every block to the upper bound sends any read past the object's end through the bounds check, in
    // whichever block it happens, instead of silently reading the next object's bytes.
    const size_t blockStart = block * m_CacheSize;
    // Example with 256-byte blocks and an upper bound of 600: block 2 starts at 512 and keeps 88
    // bytes, while block 3 starts at 768 and is left empty.
    if (m_MaximumPosition <= blockStart)
        end = begin;
    else if (blockStart + static_cast<size_t>(end - begin) > m_MaximumPosition)
        end = begin + (m_MaximumPosition - blockStart);
    // Once out of bounds, each newly locked block is empty too, so even the inline reads keep
    // falling into the zero-filling path.
    m_CacheEnd = m_OutOfBounds ? m_CacheStart : end;
}

void CachedStreamReader::UnlockBlock()
{
    if (m_Block < 0 || m_Cacher == nullptr)
        return;
    m_Cacher->UnlockCacheBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
}

void CachedStreamReader::InitRead(CacheReaderBase& cacher, size_t position, size_t readSize)
{
    // A reader can be reused, so the block of the previous range is released first.
    UnlockBlock();
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    m_MinimumPosition = position;
    // Bounds are absolute source positions: reading 40 bytes at position 100 allows [100, 140).
    m_MaximumPosition = position + readSize;
    m_OutOfBounds = false;
    m_ActiveResourceImage = kResourceImageInactive;

    const size_t block = position / m_CacheSize;
    LockBlock(block);
    const size_t offset = position - block * m_CacheSize;
    // An offset equal to the valid extent is accepted; the cursor then sits at the block end, and
    // the first read takes the slow path.
    if (static_cast<size_t>(m_CacheEnd - m_CacheStart) >= offset)
    {
        m_ActiveCurrent = m_CacheStart + offset;
    }
    else
    {
        // A start beyond the source: no byte of this range exists.
        m_ActiveCurrent = m_CacheEnd;
        OutOfBoundsCheck(position, readSize);
    }
}

size_t CachedStreamReader::End()
{
    if (m_Cacher == nullptr)
        return 0;
    // Catches a cursor left past the upper bound or the source. The position is taken after the
    // check, which never moves the cursor.
    OutOfBoundsCheck(GetPosition(), 0);
    const size_t position = GetPosition();
    UnlockBlock();
    // Nothing may be read from the released block: later reads find no source and yield zeros.
    m_ActiveCurrent = m_CacheStart = m_CacheEnd = nullptr;
    m_Cacher = nullptr;
    return position;
}

size_t CachedStreamReader::GetPosition() const
{
    if (m_Block < 0)
        return 0;
    // Example: block 3 with the cursor 10 bytes in and 256-byte blocks gives 778. A cursor pushed
    // past the block end by Align4 counts those bytes too.
    return static_cast<size_t>(m_ActiveCurrent - m_CacheStart) + static_cast<size_t>(m_Block) * m_CacheSize;
}

bool CachedStreamReader::OutOfBoundsCheck(size_t position, size_t size)
{
    // Only the first failure is reported. Later calls return false at once, so SetPosition no
    // longer moves the cursor and every read zero-fills.
    if (m_OutOfBounds || m_Cacher == nullptr)
        return false;
    const size_t endPosition = position + size;
    const size_t fileLength = m_Cacher->GetFileLength();
    const std::string path = m_Cacher->GetPathName();
    const char* format = "The file '%s' is corrupted! Remove it and launch corvane again!\n[Position out of bounds! %zu %s %zu]";
    bool outside = false;
    if (endPosition > fileLength)
    {
        ReportMessage(FormatString(format, path.c_str(), endPosition, ">", fileLength).c_str(), 0, "", __LINE__,
                      kModeError | kModeErrorExtra);
        outside = true;
    }
    if (endPosition > m_MaximumPosition)
    {
        ReportMessage(FormatString(format, path.c_str(), endPosition, ">", m_MaximumPosition).c_str(), 0, "",
                      __LINE__, kModeError | kModeErrorExtra);
        outside = true;
    }
    if (position < m_MinimumPosition)
    {
        ReportMessage(FormatString(format, path.c_str(), endPosition, "<", m_MinimumPosition).c_str(), 0, "",
                      __LINE__, kModeError | kModeErrorExtra);
        outside = true;
    }
    if (outside)
    {
        m_OutOfBounds = true;
        // An empty block forces every later read, even the inline ones, into the zero-filling slow path.
        m_CacheEnd = m_CacheStart;
    }
    return !outside;
}

void CachedStreamReader::SetPosition(size_t position)
{
    // A position equal to the upper bound passes because the size is 0, so seeking to the end of
    // the object is allowed.
    if (!OutOfBoundsCheck(position, 0))
        return;
    const size_t block = position / m_CacheSize;
    if (static_cast<int>(block) != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_ActiveCurrent = m_CacheStart + (position - block * m_CacheSize);
}

void CachedStreamReader::ReadAcrossBlocks(void* data, size_t size)
{
    size_t position = GetPosition();
    // The whole range is checked first, so a read ending past a bound yields zeros for all its
    // bytes rather than a partial copy.
    if (!OutOfBoundsCheck(position, size))
    {
        ZeroFill(data, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(data);
    // Relocks from the computed position, because the cursor may sit at or past the block end,
    // where position / block size names the next block.
    SetPosition(position);
    while (size != 0)
    {
        const size_t available = m_ActiveCurrent < m_CacheEnd ? static_cast<size_t>(m_CacheEnd - m_ActiveCurrent) : 0;
        const size_t chunk = std::min(size, available);
        if (chunk != 0)
            std::memcpy(out, m_ActiveCurrent, chunk);
        out += chunk;
        size -= chunk;
        position += chunk;
        // A copy that finishes exactly at a block end leaves the cursor at that end instead of
        // locking the next block; the next read relocks.
        if (size == 0)
        {
            m_ActiveCurrent += chunk;
            break;
        }
        SetPosition(position);
        // The bounds check above guarantees bytes ahead; an empty block here means the source lied about its
        // length, so stop rather than spin.
        if (m_ActiveCurrent >= m_CacheEnd)
        {
            ZeroFill(out, size);
            break;
        }
    }
}

void CachedStreamReader::ReadDirect(void* data, size_t size)
{
    // RemainingInBlock is zero for a cursor past the block end, so such a cursor goes to the slow
    // path.
    if (size <= RemainingInBlock())
    {
        if (size != 0)
            std::memcpy(data, m_ActiveCurrent, size);
        m_ActiveCurrent += size;
        return;
    }
    size_t position = GetPosition();
    if (!OutOfBoundsCheck(position, size))
    {
        ZeroFill(data, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t remaining = size;
    // Example with 256-byte blocks: 1000 bytes at position 100 read a 156-byte head through the
    // cache, then 768 bytes (three whole blocks) straight from the source, then 76 bytes through
    // the cache.
    if (position % m_CacheSize != 0)
    {
        const size_t head = std::min(m_CacheSize - position % m_CacheSize, remaining);
        ReadAcrossBlocks(out, head);
        out += head;
        position += head;
        remaining -= head;
    }
    // Direct reads stop at the source length, so the short last block of a source is read through
    // the cache instead.
    const size_t directEnd = std::min(m_Cacher->GetFileLength(), position + remaining);
    const size_t wholeBlocks = directEnd > position ? (directEnd - position) / m_CacheSize : 0;
    if (wholeBlocks != 0)
    {
        const size_t directBytes = wholeBlocks * m_CacheSize;
        m_Cacher->DirectRead(out, position, directBytes);
        out += directBytes;
        position += directBytes;
        remaining -= directBytes;
        // Moves the cursor so that GetPosition matches the bytes already delivered before the tail
        // is read.
        SetPosition(position);
    }
    while (remaining != 0)
    {
        const size_t chunk = std::min(m_CacheSize, remaining);
        ReadAcrossBlocks(out, chunk);
        out += chunk;
        remaining -= chunk;
    }
}

void CachedStreamReader::Skip(size_t size)
{
    // A skip past a bound goes through SetPosition, which reports it and leaves the cursor where
    // it was.
    if (size <= RemainingInBlock())
        m_ActiveCurrent += size;
    else
        SetPosition(GetPosition() + size);
}

void CachedStreamReader::Align4()
{
    const size_t offset = static_cast<size_t>(m_ActiveCurrent - m_CacheStart);
    // Rounds the offset within the block (13 becomes 16) without a bounds check; a cursor pushed
    // past the block end is handled by the signed comparisons of the reads.
    m_ActiveCurrent = m_CacheStart + ((offset + 3) & ~size_t(3));
}

const void* CachedStreamReader::GetResourceImageData(size_t offset, size_t size)
{
    ResourceImage* image = GetResourceImage(m_ActiveResourceImage);
    if (image == nullptr)
    {
        ErrorString("Resource image for '" + GetSourcePath() + "' couldn't be loaded!");
        return nullptr;
    }
    // Well-formed files never ask beyond the image; a damaged one gets nothing rather than bytes past its end.
    if (image->GetData() == nullptr || offset > image->GetSize() || size > image->GetSize() - offset)
    {
        ErrorString(FormatString("Resource image for '%s' has no %zu bytes at offset %zu (it holds %zu)",
                                 GetSourcePath().c_str(), size, offset, image->GetSize()));
        return nullptr;
    }
    // The size is compared against the image size minus the offset only after the offset is known
    // to fit, so a huge size cannot wrap. With a 100-byte image, offset 90 and size 20 fail
    // because 20 > 10.
    return image->GetData() + offset;
}

bool CachedStreamReader::GetStreamedResource(size_t offset, size_t size, StreamedResource& record)
{
    ResourceImage* image = GetResourceImage(m_ActiveResourceImage);
    if (image == nullptr)
    {
        ErrorString("Resource image for '" + GetSourcePath() + "' couldn't be loaded!");
        return false;
    }
    // Unlike GetResourceImageData, this records the offset and size without checking them against
    // the image's size.
    record.m_Source = image->GetPath();
    record.m_Offset = offset;
    record.m_Size = size;
    return true;
}
