// The read cursor of the binary read visitor: scalar reads stay inline inside the locked block, crossings, long
// runs and bounds checks go out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ResourceImage.h"

// Lives for one object transfer: InitRead, the transfer, then End. Positions count from the first byte of the
// underlying source. Once a read leaves [lower bound, upper bound) or the source, the reader reports it once and
// from then on every read yields zeros and leaves the cursor where it is.
class CachedStreamReader
{
public:
    CachedStreamReader() = default;
    ~CachedStreamReader();
    CachedStreamReader(const CachedStreamReader&) = delete;
    CachedStreamReader& operator=(const CachedStreamReader&) = delete;

    // Reads [position, position + readSize) of the source.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t readSize);
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    // Checks the final position, releases the block; returns the final position.
    size_t End();

    template<class T>
    void Read(T& data)
    {
        // Compared as a signed distance: the cursor may sit past the block end after an Align4, and empty
        // blocks have no address at all.
        if (m_CacheEnd - m_ActiveCurrent >= static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(&data, m_ActiveCurrent, sizeof(T));
            m_ActiveCurrent += sizeof(T);
        }
        else
        {
            ReadAcrossBlocks(&data, sizeof(T));
        }
    }
    void Read8(uint8_t& data) { Read(data); }
    void Read16(uint16_t& data) { Read(data); }
    void Read32(uint32_t& data) { Read(data); }

    // Long runs: whole blocks go straight from the source into the destination.
    void ReadDirect(void* data, size_t size);
    void Skip(size_t size);
    // Moves to the next multiple of 4 (blocks start at multiples of 4, so this never changes block).
    void Align4();
    void SetPosition(size_t position);
    size_t GetPosition() const;

    // Checks [position, position + size) against the source and the bounds; reports each bound passed and turns on
    // the zero-fill state. Returns true when the range is inside. Does nothing once out of bounds.
    bool OutOfBoundsCheck(size_t position, size_t size);
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    size_t GetUpperBound() const { return m_MaximumPosition; }

    CacheReaderBase* GetCacher() const { return m_Cacher; }
    std::string GetSourcePath() const { return m_Cacher != nullptr ? m_Cacher->GetPathName() : std::string(); }

    // Resource images: a class routine picks one for the next array transfer, which then clears it.
    void SetActiveResourceImage(ActiveResourceImage image) { m_ActiveResourceImage = image; }
    ActiveResourceImage GetActiveResourceImage() const { return m_ActiveResourceImage; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    // The file's image of that kind, or null when the file has none.
    ResourceImage* GetResourceImage(ActiveResourceImage image) const
    {
        return image >= 0 && image < kResourceImageCount ? m_ResourceImageGroup.resourceImages[image] : nullptr;
    }
    // Address of `size` bytes at `offset` in the active image, or null (reported) when there is none.
    const void* GetResourceImageData(size_t offset, size_t size);
    // Records where streamed data lives in the active image. Returns false (reported) when there is none.
    bool GetStreamedResource(size_t offset, size_t size, StreamedResource& record);

    // Exposed for the out-of-line paths' tests.
    void ReadAcrossBlocks(void* data, size_t size);
    int GetLockedBlock() const { return m_Block; }

private:
    void LockBlock(size_t block);
    void UnlockBlock();
    void ZeroFill(void* data, size_t size) { std::memset(data, 0, size); }
    size_t RemainingInBlock() const
    {
        const ptrdiff_t remaining = m_CacheEnd - m_ActiveCurrent;
        return remaining > 0 ? static_cast<size_t>(remaining) : 0;
    }

    uint8_t* m_ActiveCurrent = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr; // exclusive; clamped to the upper bound
    CacheReaderBase* m_Cacher = nullptr;
    int m_Block = -1;
    size_t m_CacheSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ActiveResourceImage m_ActiveResourceImage = kResourceImageInactive;
    ResourceImageGroup m_ResourceImageGroup;
};
