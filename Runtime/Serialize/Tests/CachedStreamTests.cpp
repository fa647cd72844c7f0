/*
 * Checks the cached stream reader and writer against block cachers backed by temporary files, by
 * separate memory blocks and by growable buffers. Every expected byte is computed from a position
 * formula rather than stored, so any read at a wrong offset shows up as a mismatch. The tests
 * cover crossings of block edges, direct reads of whole blocks, eviction of unlocked blocks,
 * alignment, reads past the object or the source (reported once, then zeros), trimming of the
 * writer's buffer, resource image lookups, and round trips through the block writer. Each reader
 * is ended and each writer completed, so leftover block locks can be counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Block size for the file cachers; the tests size files in whole multiples of it so that block
// edges fall at known positions.
constexpr size_t kFileBlock = 7168;

// Seven times the position, plus the position divided by 251, kept to the low byte. Without the
// second term the sequence would repeat every 256 bytes (256 * 7 is 0 mod 256), and a read that is
// off by a whole block of 256 would still pass. With it, position 0 gives 0, 256 gives 1, and 251
// gives (1757 + 1) & 0xFF = 222.
uint8_t PatternByte(size_t position)
{
    return static_cast<uint8_t>((position * 7 + position / 251) & 0xFF);
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

// A pattern file on disk, removed when the test ends.
class TempFile
{
public:
    // The name joins a random number to a per-process counter, so files from concurrent runs and
    // from one test don't collide; the suffix lets a test make a ".res" side file. The stream
    // closes when the constructor returns, so the file is complete before any cacher opens it.
    explicit TempFile(const std::vector<uint8_t>& bytes, const char* suffix = "")
    {
        static int counter = 0;
        m_Path = (std::filesystem::temp_directory_path() /
                  ("corvane-stream-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++) + suffix))
                     .string();
        std::ofstream out(m_Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(m_Path); }
    const std::string& path() const { return m_Path; }

private:
    std::string m_Path;
};

// Builds the little-endian word at `position` from four pattern bytes: the loop starts with the
// highest byte and shifts it up, so the byte at `position` ends lowest. Position 0 gives bytes 0,
// 7, 14, 21, that is 0x150E0700.
uint32_t PatternWord(size_t position)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | PatternByte(position + i);
    return value;
}
} // namespace

// The read starts 2 bytes before the end of block 0, so 2 bytes come from block 0 and 2 from block
// 1. Afterwards the cursor holds block 1, and End returns the absolute position kFileBlock + 2.
TEST(CachedStreamReader, ReadStraddlingTwoFileBlocksIsExactAndKeepsTheSecondBlockLocked)
{
    TempFile file(Pattern(3 * kFileBlock));
    // The last argument is the cache limit: as the eviction test shows, at most two unlocked
    // blocks stay cached.
    FileCacherRead cacher(file.path(), kFileBlock, 2);
    CachedStreamReader reader;
    reader.InitRead(cacher, 0, 3 * kFileBlock);
    reader.SetPosition(kFileBlock - 2);
    uint32_t value = 0;
    reader.Read32(value);
    EXPECT_EQ(PatternWord(kFileBlock - 2), value);
    EXPECT_EQ(1, reader.GetLockedBlock());
    EXPECT_EQ(kFileBlock + 2, reader.GetPosition());
    EXPECT_EQ(kFileBlock + 2, reader.End());
}

// Bytes 100 to 20100 cover blocks 0 (0 to 7168), 1 (7168 to 14336) and 2 (14336 to 21504). Only
// block 1 lies wholly inside the destination, so it alone is never cached.
TEST(CachedStreamReader, LongReadTakesWholeBlocksDirectlyAndTheEdgesThroughTheCache)
{
    const std::vector<uint8_t> bytes = Pattern(4 * kFileBlock);
    TempFile file(bytes);
    FileCacherRead cacher(file.path(), kFileBlock, 2);
    CachedStreamReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    reader.SetPosition(100);
    std::vector<uint8_t> out(20000, 0xCD);
    reader.ReadDirect(out.data(), out.size());

    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 100, out.size()));
    EXPECT_EQ(20100u, reader.GetPosition());
    // Tail of block 0 and head of block 2 came through the cache; block 1 went straight to the destination.
    EXPECT_TRUE(cacher.IsBlockCached(0));
    EXPECT_FALSE(cacher.IsBlockCached(1));
    EXPECT_TRUE(cacher.IsBlockCached(2));
    // End releases the block the cursor still holds on block 2.
    reader.End();
}

TEST(CachedStreamReader, MixedReadsOverMemoryBlocksMatchTheSource)
{
    // Block sizes from tiny to larger than the data, so every crossing path runs.
    const std::vector<uint8_t> bytes = Pattern(1000);
    for (size_t blockSize : {4u, 12u, 256u, 4096u})
    {
        std::vector<std::vector<uint8_t>> storage;
        std::vector<uint8_t*> blocks;
        // Each block is padded to full size so the last short block is still readable as a whole
        // block; the cacher is given the true length of 1000.
        for (size_t start = 0; start < bytes.size(); start += blockSize)
        {
            storage.emplace_back(bytes.begin() + start, bytes.begin() + std::min(bytes.size(), start + blockSize));
            storage.back().resize(blockSize);
        }
        for (auto& block : storage)
            blocks.push_back(block.data());
        MemoryCacherReadBlocks cacher(blocks.data(), bytes.size(), blockSize);

        CachedStreamReader reader;
        // The object starts at 2, which is not a multiple of 4. Positions and alignment are
        // absolute: after the first round's three reads the cursor is at 22, and Align4 moves it
        // to 24, not to the object-relative 20.
        reader.InitRead(cacher, 2, bytes.size() - 2);
        size_t position = 2;
        uint16_t half = 0;
        reader.Read16(half);
        EXPECT_EQ(PatternByte(2) | (PatternByte(3) << 8), half) << blockSize;
        position += 2;
        for (int round = 0; round < 40; ++round)
        {
            uint32_t word = 0;
            reader.Read32(word);
            EXPECT_EQ(PatternWord(position), word) << blockSize << " at " << position;
            position += 4;
            uint8_t byte = 0;
            reader.Read8(byte);
            EXPECT_EQ(PatternByte(position), byte);
            position += 1;
            std::vector<uint8_t> run(13);
            reader.ReadDirect(run.data(), run.size());
            EXPECT_EQ(0, std::memcmp(run.data(), bytes.data() + position, run.size())) << blockSize;
            position += run.size();
            reader.Align4();
            position = (position + 3) & ~size_t(3);
            reader.Skip(3);
            position += 3;
            ASSERT_EQ(position, reader.GetPosition()) << blockSize;
        }
        // The 40 rounds stay inside the 998-byte object for every block size, so no bound is
        // crossed.
        EXPECT_FALSE(reader.IsOutOfBounds());
        reader.End();
    }
}

// Align4 leaves 8 unchanged and moves 9 to 12; End leaves the memory cacher with no locks.
TEST(CachedStreamReader, AlignAtAnAlignedPositionDoesNotMove)
{
    const std::vector<uint8_t> bytes = Pattern(64);
    MemoryCacheReader cacher(bytes);
    CachedStreamReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    reader.Skip(8);
    reader.Align4();
    EXPECT_EQ(8u, reader.GetPosition());
    reader.Skip(1);
    reader.Align4();
    EXPECT_EQ(12u, reader.GetPosition());
    reader.End();
    EXPECT_EQ(0, cacher.GetLockCount());
}

namespace
{
// Each case expects its messages in the order listed; `start` and `size` are the object range
// given to InitRead.
struct OutOfBoundsCase
{
    const char* label;
    size_t fileSize;
    size_t start, size;  // the object's range
    size_t readAt;       // where the 4-byte read happens
    std::vector<std::string> messages;
};
} // namespace

TEST(CachedStreamReader, OutOfBoundsReadsAreReportedOnceThenReadZeros)
{
    // Each message contains this text, followed by the read's end and the bound it passed. For
    // example, a 4-byte read at 58 in an object ending at 60 gives "62 > 60".
    const std::string prefix = "is corrupted! Remove it and launch corvane again!\n[Position out of bounds! ";
    const std::vector<OutOfBoundsCase> cases = {
        // The object ends where the file ends: both bounds are passed, both are reported.
        {"end of file", 100, 60, 40, 98, {prefix + "102 > 100]", prefix + "102 > 100]"}},
        {"end of object", 100, 20, 40, 58, {prefix + "62 > 60]"}},
        {"end of object in a later block", 1000, 0, 600, 598, {prefix + "602 > 600]"}},
    };
    for (const OutOfBoundsCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> bytes = Pattern(c.fileSize);
        MemoryCacheReader cacher(bytes);
        CachedStreamReader reader;
        reader.InitRead(cacher, c.start, c.size);
        reader.SetPosition(c.readAt);

        // Captures the log lines written from here on, so each case counts only its own messages.
        ConsoleCapture console;
        uint32_t value = 0xFFFFFFFF;
        reader.Read32(value);
        // A failed read stores zero instead of leaving the caller's 0xFFFFFFFF.
        EXPECT_EQ(0u, value);
        ASSERT_EQ(c.messages.size(), console.Size());
        for (size_t i = 0; i < c.messages.size(); ++i)
        {
            EXPECT_NE(std::string::npos, console.Lines()[i].find("The file 'MemoryStream' " + c.messages[i]))
                << console.Lines()[i];
        }

        // Everything after reads as zeros, without further messages, and the cursor stays put.
        console.Clear();
        uint8_t byte = 0xFF;
        reader.Read8(byte);
        std::vector<uint8_t> run(300, 0xFF);
        reader.ReadDirect(run.data(), run.size());
        reader.Skip(1);
        EXPECT_EQ(0, byte);
        EXPECT_EQ(std::vector<uint8_t>(300, 0), run);
        EXPECT_EQ(c.readAt, reader.GetPosition());
        EXPECT_EQ(c.readAt, reader.End());
        EXPECT_EQ(0u, console.Size());
        EXPECT_EQ(0, cacher.GetLockCount());
    }
}

// Asking for 8 in an object that starts at 16 is reported once and the cursor is clamped to 16.
// The reader then stays failed: the next Read32 gives 0 even though bytes 16 to 20 lie inside the
// object.
TEST(CachedStreamReader, PositionBelowTheObjectStartIsReported)
{
    const std::vector<uint8_t> bytes = Pattern(64);
    MemoryCacheReader cacher(bytes);
    CachedStreamReader reader;
    reader.InitRead(cacher, 16, 16);
    ConsoleCapture console;
    reader.SetPosition(8);
    ASSERT_EQ(1u, console.Size());
    EXPECT_TRUE(console.Contains("[Position out of bounds! 8 < 16]"));
    EXPECT_EQ(16u, reader.GetPosition());
    uint32_t value = 1;
    reader.Read32(value);
    EXPECT_EQ(0u, value);
    reader.End();
}

// With a limit of two, three locked blocks all stay, since locked blocks are never evicted.
// Unlocking block 1 evicts it at once because the cache is over the limit. Locking block 3 then
// evicts block 0, which was locked before block 2.
TEST(FileCacherRead, EvictsTheLeastRecentlyLockedUnlockedBlockOnlyWhenOverTheLimit)
{
    TempFile file(Pattern(5 * kFileBlock));
    FileCacherRead cacher(file.path(), kFileBlock, 2);
    uint8_t* begin;
    uint8_t* end;
    cacher.LockCacheBlock(0, &begin, &end);
    cacher.LockCacheBlock(1, &begin, &end);
    cacher.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(3u, cacher.GetCachedBlockCount()); // all locked: nothing can go

    cacher.UnlockCacheBlock(1);
    EXPECT_EQ(2u, cacher.GetCachedBlockCount());
    EXPECT_FALSE(cacher.IsBlockCached(1));

    cacher.UnlockCacheBlock(0);
    cacher.UnlockCacheBlock(2);
    EXPECT_EQ(2u, cacher.GetCachedBlockCount());
    cacher.LockCacheBlock(3, &begin, &end); // block 0 was locked before block 2
    EXPECT_FALSE(cacher.IsBlockCached(0));
    EXPECT_TRUE(cacher.IsBlockCached(2));
    // The fifth byte of block 3 is read, which shows that `begin` now points at block 3's data.
    EXPECT_EQ(PatternByte(3 * kFileBlock + 5), begin[5]);
    cacher.UnlockCacheBlock(3);
}

// LockCacheBlock returns the number of valid bytes: 10 for the short block 1 and 0 for block 2,
// which lies wholly past the end. Even an empty block is unlocked afterwards.
TEST(FileCacherRead, LastBlockIsShortAndBlocksPastTheEndAreEmpty)
{
    TempFile file(Pattern(kFileBlock + 10));
    FileCacherRead cacher(file.path(), kFileBlock, 2);
    uint8_t* begin;
    uint8_t* end;
    EXPECT_EQ(10, cacher.LockCacheBlock(1, &begin, &end));
    EXPECT_EQ(PatternByte(kFileBlock + 9), begin[9]);
    cacher.UnlockCacheBlock(1);
    EXPECT_EQ(0, cacher.LockCacheBlock(2, &begin, &end));
    cacher.UnlockCacheBlock(2);
}

// Eight bytes from 96 in a 100-byte file: the four real bytes are copied, the other four are
// zeroed, and one message is logged.
TEST(FileCacherRead, DirectReadPastTheEndIsReportedAndZeroFilled)
{
    const std::vector<uint8_t> bytes = Pattern(100);
    TempFile file(bytes);
    FileCacherRead cacher(file.path(), kFileBlock, 2);
    std::vector<uint8_t> out(8, 0xCD);
    ConsoleCapture console;
    cacher.DirectRead(out.data(), 96, out.size());
    ASSERT_EQ(1u, console.Size());
    EXPECT_TRUE(console.Contains("m_FileSize - position < size"));
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 96, 4));
    EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(out.begin() + 4, out.end()));

    // A position beyond the file must not wrap around the check.
    console.Clear();
    std::fill(out.begin(), out.end(), 0xCD);
    cacher.DirectRead(out.data(), 200, out.size());
    EXPECT_EQ(1u, console.Size());
    EXPECT_EQ(std::vector<uint8_t>(8, 0), out);
}

// A missing file gives one message at construction, a length of 0, and blocks that lock with no
// bytes.
TEST(FileCacherRead, MissingFileIsReportedAndReadsNothing)
{
    ConsoleCapture console;
    FileCacherRead cacher("/nonexistent/corvane/file.assets", kFileBlock, 2);
    ASSERT_EQ(1u, console.Size());
    EXPECT_TRUE(console.Contains("Could not open file /nonexistent/corvane/file.assets for read"));
    EXPECT_EQ(0u, cacher.GetFileLength());
    uint8_t* begin;
    uint8_t* end;
    EXPECT_EQ(0, cacher.LockCacheBlock(0, &begin, &end));
    cacher.UnlockCacheBlock(0);
}

// This writer's blocks are 256 bytes: 63 words fill 252 bytes, and the 64th ends exactly at 256.
// The writer then holds block 1 at once, so the following byte lands at 256 and the buffer ends up
// 257 bytes long.
TEST(CachedStreamWriter, WriteEndingExactlyAtABlockEndMovesToTheNextBlock)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter cacher(buffer);
    CachedStreamWriter writer;
    writer.InitWrite(cacher);
    for (uint32_t i = 0; i < 63; ++i)
        writer.Write32(i);
    EXPECT_EQ(0, writer.GetLockedBlock());
    writer.Write32(0xA1B2C3D4); // ends exactly at byte 256
    EXPECT_EQ(1, writer.GetLockedBlock());
    EXPECT_EQ(256u, writer.GetPosition());
    writer.Write8(0x7E);
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(257u, buffer.size());
    uint32_t last;
    std::memcpy(&last, buffer.data() + 252, 4);
    EXPECT_EQ(0xA1B2C3D4u, last);
    EXPECT_EQ(0x7E, buffer[256]);
    EXPECT_EQ(0, cacher.GetLockCount());
}

// CompleteWriting trims both the size and the capacity to the 10 bytes written.
TEST(CachedStreamWriter, CompletedBufferHoldsExactlyTheWrittenBytes)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter cacher(buffer);
    CachedStreamWriter writer;
    writer.InitWrite(cacher);
    writer.WriteBytes("0123456789", 10);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(10u, buffer.size());
    EXPECT_EQ(10u, buffer.capacity());
    EXPECT_EQ(0, std::memcmp(buffer.data(), "0123456789", 10));
}

// Align4 at 0 writes nothing. After one byte it pads with three zero bytes up to 4, and a second
// Align4 adds nothing.
TEST(CachedStreamWriter, AlignPadsWithZerosAndDoesNotMoveWhenAligned)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter cacher(buffer);
    CachedStreamWriter writer;
    writer.InitWrite(cacher);
    writer.Align4();
    EXPECT_EQ(0u, writer.GetPosition());
    writer.Write8(9);
    writer.Align4();
    EXPECT_EQ(4u, writer.GetPosition());
    writer.Align4();
    EXPECT_EQ(4u, writer.GetPosition());
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0}), std::vector<uint8_t>(buffer.begin(), buffer.end()));
}

// The runs start at odd offsets and are not multiples of the block size, so every edge is crossed
// partway. The total is 1 + 3000 + 2 + 255 = 3258 bytes.
TEST(CachedStreamWriter, LongRunsRoundTripThroughTheReader)
{
    const std::vector<uint8_t> bytes = Pattern(3000);
    dynamic_array<uint8_t> buffer;
    {
        MemoryCacheWriter cacher(buffer);
        CachedStreamWriter writer;
        writer.InitWrite(cacher);
        writer.Write8(1);
        writer.WriteBytes(bytes.data(), bytes.size());
        writer.Write16(0xBEEF);
        writer.WriteBytes(bytes.data(), 255);
        ASSERT_TRUE(writer.CompleteWriting());
    }
    ASSERT_EQ(1 + 3000 + 2 + 255u, buffer.size());
    MemoryCacheReader cacher(buffer);
    CachedStreamReader reader;
    reader.InitRead(cacher, 0, buffer.size());
    uint8_t first;
    reader.Read8(first);
    std::vector<uint8_t> run(3000);
    reader.ReadDirect(run.data(), run.size());
    uint16_t marker;
    reader.Read16(marker);
    std::vector<uint8_t> tail(255);
    reader.ReadDirect(tail.data(), tail.size());
    EXPECT_EQ(1, first);
    EXPECT_EQ(bytes, run);
    EXPECT_EQ(0xBEEF, marker);
    EXPECT_EQ(0, std::memcmp(tail.data(), bytes.data(), 255));
    EXPECT_EQ(buffer.size(), reader.End());
    EXPECT_FALSE(reader.IsOutOfBounds());
}

// With no image group set, GetResourceImageData returns null and logs a message. An active
// in-memory image returns a pointer into its bytes. A range from 60 of length 8 passes the image's
// 64 bytes and gives null with one message. The streamed image has no data in memory, yet
// GetStreamedResource still records its path, offset and size.
TEST(CachedStreamReader, ResourceImageDataNeedsAnActiveImageWithTheBytes)
{
    const std::vector<uint8_t> imageBytes = Pattern(64);
    TempFile imageFile(imageBytes, ".res");
    ResourceImage image(imageFile.path(), false);
    ResourceImage streamed(imageFile.path(), true);
    ASSERT_EQ(64u, image.GetSize());
    EXPECT_EQ(nullptr, streamed.GetData());

    const std::vector<uint8_t> bytes = Pattern(16);
    MemoryCacheReader cacher(bytes);
    CachedStreamReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    ConsoleCapture console;

    EXPECT_EQ(nullptr, reader.GetResourceImageData(0, 4));
    EXPECT_TRUE(console.Contains("Resource image for 'MemoryStream' couldn't be loaded!"));

    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;
    group.resourceImages[kStreamingResourceImage] = &streamed;
    reader.SetResourceImageGroup(group);
    reader.SetActiveResourceImage(kResourceImage);
    const uint8_t* data = static_cast<const uint8_t*>(reader.GetResourceImageData(8, 16));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0, std::memcmp(data, imageBytes.data() + 8, 16));

    console.Clear();
    EXPECT_EQ(nullptr, reader.GetResourceImageData(60, 8));
    EXPECT_EQ(1u, console.Size());

    reader.SetActiveResourceImage(kStreamingResourceImage);
    StreamedResource record;
    ASSERT_TRUE(reader.GetStreamedResource(32, 20, record));
    EXPECT_EQ(imageFile.path(), record.m_Source);
    EXPECT_EQ(32u, record.m_Offset);
    EXPECT_EQ(20u, record.m_Size);
    reader.End();
}

// An empty source at 0 with size 0: one read passes both the source and the object, giving two
// messages. A reader after End and a writer after CompleteWriting read zeros and drop writes, and
// they hold no locks.
TEST(CachedStreams, CursorsAreInertOutsideTheirTransfer)
{
    // An empty source: the first read is out of bounds and reads zeros.
    const std::vector<uint8_t> empty;
    MemoryCacheReader emptySource(empty);
    CachedStreamReader reader;
    reader.InitRead(emptySource, 0, 0);
    ConsoleCapture console;
    uint32_t value = 7;
    reader.Read32(value);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(2u, console.Size()); // past the source and past the object
    reader.End();

    // After End nothing is read from the released block.
    const std::vector<uint8_t> bytes = Pattern(16);
    MemoryCacheReader source(bytes);
    reader.InitRead(source, 0, bytes.size());
    reader.Read32(value);
    EXPECT_EQ(PatternWord(0), value);
    reader.End();
    console.Clear();
    reader.Read32(value);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(0, source.GetLockCount());

    // After CompleteWriting the buffer is cut to size; later writes must not land in it.
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter sink(buffer);
    CachedStreamWriter writer;
    writer.InitWrite(sink);
    writer.Write32(0x11223344);
    ASSERT_TRUE(writer.CompleteWriting());
    writer.Write32(0x55667788);
    writer.WriteBytes(bytes.data(), bytes.size());
    EXPECT_EQ(4u, buffer.size());
    EXPECT_EQ(0, sink.GetLockCount());
}

// The block writer of Instantiate: what is written reads back exactly through a reader over its blocks, at every
// length around a block edge and over many blocks, and writing again from the start reuses the blocks.
TEST(BlockMemoryCacheWriter, LengthsAroundBlockEdgesReadBackExactly)
{
    // One sink is reused for every length. Its block count is length / 256 + 1 (0 and 255 give 1,
    // 256 gives 2, 5000 gives 20), so a block exists right after the last byte even at an exact
    // multiple. Writing 3 bytes after 5000 gives back 1 block, so restarting drops the extra
    // count. Every block is 16-byte aligned.
    BlockMemoryCacheWriter sink;
    for (size_t length : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(512), size_t(1293),
                          size_t(5000), size_t(3)})
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> bytes = Pattern(length);
        CachedStreamWriter writer;
        writer.InitWrite(sink);
        // Single bytes first (the inline path and its block crossings), the rest as one run.
        const size_t singles = std::min<size_t>(length, 300);
        for (size_t i = 0; i < singles; ++i)
            writer.Write8(bytes[i]);
        writer.WriteBytes(bytes.data() + singles, length - singles);
        ASSERT_TRUE(writer.CompleteWriting());
        EXPECT_EQ(length, sink.GetFileLength());
        EXPECT_EQ(length / 256 + 1, sink.GetBlockCount());
        EXPECT_EQ(0, sink.GetLockCount());
        for (size_t b = 0; b < sink.GetBlockCount(); ++b)
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sink.GetBlocks()[b]) % 16);

        MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        CachedStreamReader reader;
        reader.InitRead(source, 0, length);
        std::vector<uint8_t> back(length);
        reader.ReadDirect(back.data(), back.size());
        EXPECT_EQ(length, reader.End());
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(bytes, back);
    }
}

// The first byte shifts every word to 1 + 4i, so word 63 spans bytes 253 to 257 and is split
// across the edge. The total is 1 + 800 + 2 = 803 bytes.
TEST(BlockMemoryCacheWriter, ScalarsAcrossBlocksReadBackThroughTheCursor)
{
    BlockMemoryCacheWriter sink;
    CachedStreamWriter writer;
    writer.InitWrite(sink);
    writer.Write8(0xAB);
    for (uint32_t i = 0; i < 200; ++i)
        writer.Write32(PatternWord(i)); // from byte 1: every word crossing a block edge is split
    writer.Write16(0xBEEF);
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(803u, sink.GetFileLength());

    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    CachedStreamReader reader;
    reader.InitRead(source, 0, sink.GetFileLength());
    uint8_t first = 0;
    reader.Read8(first);
    EXPECT_EQ(0xAB, first);
    for (uint32_t i = 0; i < 200; ++i)
    {
        uint32_t word = 0;
        reader.Read32(word);
        ASSERT_EQ(PatternWord(i), word) << i;
    }
    uint16_t last = 0;
    reader.Read16(last);
    EXPECT_EQ(0xBEEF, last);
    EXPECT_EQ(803u, reader.End());
}

// The sink takes the "MemoryStream" name seen in the memory readers' messages and has a 256-byte
// cache size. It refuses WriteDirect, and asking for its memory address returns null and logs one
// message.
TEST(BlockMemoryCacheWriter, HasNoSingleAddressOfItsContent)
{
    BlockMemoryCacheWriter sink;
    EXPECT_EQ("MemoryStream", sink.GetPathName());
    EXPECT_EQ(256u, sink.GetCacheSize());
    EXPECT_FALSE(sink.WriteDirect("x", 0, 1));
    ConsoleCapture console;
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    ASSERT_EQ(1u, console.Size());
    EXPECT_TRUE(console.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
