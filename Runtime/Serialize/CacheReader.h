// Block sources that the stream reader pulls its bytes from: files through a small LRU of blocks, memory held as
// an array of blocks, or one byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"

// A source of fixed-size blocks for CachedStreamReader. Block n covers positions [n * size, (n + 1) * size); the
// last block of a source is short. Used by one thread at a time; no locks of its own.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies bytes straight from the source, bypassing the block cache.
    virtual void DirectRead(void* destination, size_t position, size_t byteCount) = 0;
    // Makes block `block` available; [begin, end) are its valid bytes (empty past the end of the source).
    virtual int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Address of the whole content, for sources that hold it in one piece.
    virtual void* GetAddressOfMemory();
};

// A file read through at most `maxCachedBlocks` blocks, evicting the least recently locked unlocked block.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const std::string& path, size_t cacheBlockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override;

    void DirectRead(void* destination, size_t position, size_t byteCount) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheBlockSize; }
    std::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

    // Introspection for tests and diagnostics.
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }

private:
    struct CacheBlock
    {
        uint8_t* data = nullptr;
        int lockCount = 0;
        uint32_t lastUse = 0;
    };

    size_t ValidBytesInBlock(size_t block) const;
    void EvictOneBlock();

    std::FILE* m_File = nullptr;
    std::string m_Path;
    size_t m_CacheBlockSize;
    size_t m_MaxCachedBlocks;
    size_t m_FileSize = 0;
    uint32_t m_UseCounter = 0;
    std::map<size_t, CacheBlock> m_Blocks; // ordered by block index
};

// A source held in memory as equally sized blocks that it does not own (the persistent manager's memory files).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t totalLength, size_t cacheBlockSize);

    void DirectRead(void* destination, size_t position, size_t byteCount) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_CacheBlockSize; }
    std::string GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_TotalLength; }
    void* GetAddressOfMemory() override;

private:
    uint8_t** m_Blocks;
    size_t m_TotalLength;
    size_t m_CacheBlockSize;
};

// One byte buffer read through 256-byte blocks. The buffer must outlive the reader.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    MemoryCacheReader(const void* data, size_t size);
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& buffer) : MemoryCacheReader(buffer.data(), buffer.size()) {}
    explicit MemoryCacheReader(const std::vector<uint8_t>& buffer) : MemoryCacheReader(buffer.data(), buffer.size()) {}

    void DirectRead(void* destination, size_t position, size_t byteCount) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data); }

    int GetLockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_LockCount = 0;
};

// Copies [position, position + byteCount) out of a cache reader block by block (file headers and metadata).
void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t byteCount);
