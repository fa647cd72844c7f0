// Block sources for CachedStreamReader.
#include "Runtime/Serialize/CacheReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Default for sources without one contiguous buffer: logs an error and returns null.
void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// FileCacherRead

namespace
{
std::string MakeAbsolutePath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If the path cannot be made absolute, the given path is kept as is; otherwise "." and ".."
    // segments are resolved lexically.
    return error ? path : absolute.lexically_normal().string();
}

// Reads up to byteCount bytes at position; returns how many arrived.
size_t ReadAt(std::FILE* file, void* destination, size_t position, size_t byteCount)
{
    // A null file or zero count returns 0 without seeking, so callers zero the whole range.
    if (file == nullptr || byteCount == 0)
        return 0;
    if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0)
        return 0;
    return std::fread(destination, 1, byteCount, file);
}
} // namespace

FileCacherRead::FileCacherRead(const std::string& path, size_t cacheBlockSize, size_t maxCachedBlocks)
    : m_Path(MakeAbsolutePath(path)), m_CacheBlockSize(cacheBlockSize), m_MaxCachedBlocks(maxCachedBlocks)
{
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(m_Path, error);
    // A size that cannot be read counts as an empty file. Open failure is only logged: every later
    // block then reads as zeros.
    m_FileSize = error ? 0 : static_cast<size_t>(size);
    m_File = std::fopen(m_Path.c_str(), "rb");
    if (m_File == nullptr)
        ErrorString(FormatString("Could not open file %s for read", m_Path.c_str()));
}

// Frees every cached block regardless of its lock count.
FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Blocks)
        CORVANE_FREE(kMemFile, entry.second.data);
    if (m_File != nullptr)
        std::fclose(m_File);
}

// With 4096-byte blocks and a 10000-byte file: block 2 starts at 8192 and has 1808 valid bytes;
// block 3 has 0.
size_t FileCacherRead::ValidBytesInBlock(size_t block) const
{
    size_t start = block * m_CacheBlockSize;
    if (start >= m_FileSize)
        return 0;
    return std::min(m_CacheBlockSize, m_FileSize - start);
}

// Picks the unlocked block with the smallest lastUse, the one locked least recently.
void FileCacherRead::EvictOneBlock()
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount != 0)
            continue;
        if (victim == m_Blocks.end() || it->second.lastUse < victim->second.lastUse)
            victim = it;
    }
    // Every block locked: keep them all, the cache shrinks back on the next unlock.
    if (victim == m_Blocks.end())
        return;
    CORVANE_FREE(kMemFile, victim->second.data);
    m_Blocks.erase(victim);
}

// On a miss, allocates a full block, fills its valid part from the file and zeroes the rest.
// Returns the valid byte count, which is also where end stops. Each lock raises lockCount and must
// be matched by UnlockCacheBlock.
int FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        // Eviction can find nothing when all blocks are locked, so the cache may grow past
        // m_MaxCachedBlocks until an unlock trims it.
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            EvictOneBlock();
        CacheBlock fresh;
        fresh.data = static_cast<uint8_t*>(CORVANE_MALLOC(kMemFile, m_CacheBlockSize));
        size_t valid = ValidBytesInBlock(block);
        size_t arrived = ReadAt(m_File, fresh.data, block * m_CacheBlockSize, valid);
        // A file that shrank under us (or would not open) must not hand out stale heap bytes.
        std::memset(fresh.data + arrived, 0, m_CacheBlockSize - arrived);
        it = m_Blocks.emplace(block, fresh).first;
    }
    CacheBlock& entry = it->second;
    // The shared counter stamps each lock, giving eviction its recency order.
    entry.lastUse = ++m_UseCounter;
    entry.lockCount++;
    *begin = entry.data;
    *end = entry.data + ValidBytesInBlock(block);
    return static_cast<int>(*end - *begin);
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    auto it = m_Blocks.find(block);
    // Unlocking an uncached or already unlocked block is ignored, so lockCount never wraps below
    // zero.
    if (it == m_Blocks.end() || it->second.lockCount == 0)
        return;
    it->second.lockCount--;
    if (it->second.lockCount == 0 && m_Blocks.size() > m_MaxCachedBlocks)
        EvictOneBlock();
}

// Reads straight from the file, bypassing the block cache.
void FileCacherRead::DirectRead(void* destination, size_t position, size_t byteCount)
{
    // Written as a sum so that a position beyond the file does not wrap around and slip through.
    if (position > m_FileSize || byteCount > m_FileSize - position)
        ReportMessage("m_FileSize - position < size", 0, "", __LINE__, kModeFatal);
    size_t arrived = ReadAt(m_File, destination, position, byteCount);
    // What the file does not have reads as zeros instead of whatever the destination held.
    std::memset(static_cast<uint8_t*>(destination) + arrived, 0, byteCount - arrived);
}

// ---------------------------------------------------------------------------------------------------------------
// MemoryCacherReadBlocks

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, size_t totalLength, size_t cacheBlockSize)
    : m_Blocks(blocks), m_TotalLength(totalLength), m_CacheBlockSize(cacheBlockSize)
{
}

// Hands out pointers into the caller's blocks, which must outlive the reader; nothing is copied or
// counted.
int MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    size_t start = block * m_CacheBlockSize;
    // Past the last block there is no pointer to hand out: an empty range keeps the cursor arithmetic valid.
    if (start >= m_TotalLength)
    {
        *begin = *end = nullptr;
        return 0;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_CacheBlockSize, m_TotalLength - start);
    return static_cast<int>(*end - *begin);
}

// Clamps to the stored length, copies through the block walk and zeroes the rest. With 250000
// bytes, position 249990 and 20 bytes requested: 10 are copied and 10 zeroed.
void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t byteCount)
{
    size_t available = position < m_TotalLength ? std::min(byteCount, m_TotalLength - position) : 0;
    ReadFileCache(*this, destination, position, available);
    std::memset(static_cast<uint8_t*>(destination) + available, 0, byteCount - available);
}

void* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    // Only the first block's address; the others are separate pointers and need not follow it in
    // memory.
    return m_Blocks != nullptr ? m_Blocks[0] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// MemoryCacheReader

MemoryCacheReader::MemoryCacheReader(const void* data, size_t size)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(size)
{
}

int MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Past the end the range is empty, but the lock is still counted so it balances the matching
    // unlock.
    size_t offset = kBlockSize * block;
    if (offset < m_Size)
    {
        *begin = const_cast<uint8_t*>(m_Data) + offset;
        *end = *begin + std::min(m_Size - offset, kBlockSize);
    }
    else
    {
        *begin = *end = nullptr;
    }
    m_LockCount++;
    return static_cast<int>(*end - *begin);
}

void MemoryCacheReader::UnlockCacheBlock(size_t)
{
    m_LockCount--;
}

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t byteCount)
{
    // Same clamping as the block reader: bytes past m_Size read as zeros.
    size_t available = position < m_Size ? std::min(byteCount, m_Size - position) : 0;
    if (available != 0)
        std::memcpy(destination, m_Data + position, available);
    std::memset(static_cast<uint8_t*>(destination) + available, 0, byteCount - available);
}

// ---------------------------------------------------------------------------------------------------------------

void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t byteCount)
{
    // Returning early also keeps position + byteCount - 1 from underflowing when position is 0.
    if (byteCount == 0)
        return;
    const size_t blockSize = cacher.GetCacheSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    // With 100-byte blocks, position 250 and 120 bytes: blocks 2 and 3. Block 2 gives 250..300
    // into out[0..50], and block 3 gives 300..370 into out[50..120].
    const size_t last = (position + byteCount - 1) / blockSize;
    for (size_t block = position / blockSize; block <= last; ++block)
    {
        uint8_t* begin;
        uint8_t* end;
        cacher.LockCacheBlock(block, &begin, &end);
        const size_t blockStart = block * blockSize;
        const size_t from = std::max(position, blockStart);
        // Bounded by the block's valid end, so a short block leaves the rest of the destination
        // untouched; the direct-read callers zero-fill it.
        const size_t to = std::min(position + byteCount, blockStart + static_cast<size_t>(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        // Each block is unlocked right after its copy, so at most one is held at a time.
        cacher.UnlockCacheBlock(block);
    }
}
