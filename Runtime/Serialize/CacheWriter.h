// Block sinks that the stream writer pushes its bytes into: growable byte buffers, and a chain of fixed blocks that
// one operation reuses for many objects (the copies of Instantiate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"

// A sink of fixed-size blocks for CachedStreamWriter. Used by one thread at a time.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Called once the stream is done; `finalLength` is the number of bytes written. Returns success.
    virtual bool CompleteWriting(size_t finalLength) = 0;
    // Kept for sinks that could write around the block cache; no sink of the engine does.
    virtual bool WriteDirect(const void*, size_t, size_t) { return false; }
    virtual int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

// Writes into a growable byte buffer through 256-byte blocks. The buffer grows as blocks are locked and is cut to
// the written length when writing completes (storage it owns is shrunk to fit). The buffer must outlive the writer.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& buffer) : m_Buffer(buffer) {}

    bool CompleteWriting(size_t finalLength) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Buffer.size(); }
    void* GetAddressOfMemory() override { return m_Buffer.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Buffer;
    int m_LockCount = 0;
};

// Writes into separately allocated 256-byte blocks (16-byte aligned) that stay in place while the writer lives, so a
// MemoryCacherReadBlocks over GetBlocks() reads back what was written. Writing again from position 0 reuses the
// blocks: completing keeps exactly length / 256 + 1 of them and frees the rest. Has no single address of its
// content (GetAddressOfMemory reports and answers null).
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label = kMemTempAllocId) : m_Label(label), m_Blocks(label) {}
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(size_t finalLength) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Length; }

    // The block array a MemoryCacherReadBlocks reads (valid until the next lock of a new block or completion).
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    size_t m_Length = 0;
    int m_LockCount = 0;
};
