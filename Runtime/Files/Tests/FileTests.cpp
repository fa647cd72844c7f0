/*
 * Tests of the File stream class and the whole-file helpers. They cover positioned reads and
 * writes, appending, repositioning between a read and a write, open failures with the silent and
 * retry flags, errors at close, calls without an open stream, and relative paths under the base
 * directory. ConsoleCapture collects the messages logged while it lives, so each test can count
 * them or check their exact text.
 */
#include "Runtime/Files/File.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/Tests/TempFolder.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Reads the whole file. A failure is recorded as a non-fatal expectation carrying the path, so the
// calling test goes on and compares whatever text came back.
std::string Read(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
    return text;
}
} // namespace

TEST(File, PositionedWritesAndReadsKeepTheirPosition)
{
    TempFolder folder;
    ConsoleCapture log;
    File file;
    ASSERT_TRUE(file.Open(folder / "data.bin", kWritePermission));
    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_EQ(5, file.GetPosition());
    // After 5 bytes, writing at offset 10 fills bytes 5 to 9 with zeros and leaves the position at
    // 10 + 5 = 15.
    EXPECT_TRUE(file.Write(10, "world", 5)); // past the end: the gap is filled with zeros
    EXPECT_EQ(15, file.GetPosition());
    EXPECT_TRUE(file.Close());
    // Close clears the stored path as well as the stream.
    EXPECT_EQ("", file.GetPath());
    EXPECT_EQ(std::string("hello\0\0\0\0\0world", 15), Read(folder / "data.bin"));

    ASSERT_TRUE(file.Open(folder / "data.bin", kReadPermission));
    char buffer[16] = {};
    // A positioned read moves the position to offset + bytes read: 10 + 5 = 15.
    EXPECT_EQ(5u, file.Read(10, buffer, 5));
    EXPECT_EQ("world", std::string(buffer, 5));
    EXPECT_EQ(15, file.GetPosition());
    // At the end a read answers 0 without marking a failure; near it, it answers what is there.
    EXPECT_EQ(0u, file.Read(15, buffer, 4));
    EXPECT_EQ(15, file.GetPosition());
    // From offset 12 only bytes 12, 13 and 14 remain, so asking for 8 returns 3.
    EXPECT_EQ(3u, file.Read(12, buffer, 8));
    EXPECT_EQ(15, file.GetPosition());
    // A failed seek marks the position and the next good call recovers.
    EXPECT_EQ(0u, file.Read(-4, buffer, 2));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ(2u, file.Read(0, buffer, 2));
    EXPECT_EQ("he", std::string(buffer, 2));
    // Writing to a stream opened for reading fails without a message.
    EXPECT_FALSE(file.Write(0, "x", 1));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_TRUE(file.Close());
    // None of the failures above may log a message.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Joined();
}

TEST(File, AppendingStartsAtTheEndOfTheFile)
{
    TempFolder folder;
    std::string hundred(100, 'x');
    ASSERT_TRUE(WriteBytesToFile(hundred.data(), hundred.size(), folder / "log.txt"));
    File file;
    ASSERT_TRUE(file.Open(folder / "log.txt", kAppendPermission));
    // Opening for append positions the stream at the current length, 100 here, and the write of 3
    // bytes ends at 103.
    EXPECT_EQ(100, file.GetPosition());
    EXPECT_TRUE(file.Write("end", 3));
    EXPECT_EQ(103, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(hundred + "end", Read(folder / "log.txt"));
}

TEST(File, AWriteAfterAReadLandsAtTheCurrentPosition)
{
    // The stream must be repositioned between a read and a write; without it the write goes astray.
    TempFolder folder;
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, folder / "rw.bin"));
    File file;
    ASSERT_TRUE(file.Open(folder / "rw.bin", kReadWritePermission));
    char buffer[4];
    // Trace: the read takes bytes 0 to 3, "AB" lands on 4 and 5, "67" is read at 6, and "CD" is
    // written at 8, which gives "0123AB67CD".
    ASSERT_EQ(4u, file.Read(0, buffer, 4));
    EXPECT_TRUE(file.Write("AB", 2));
    EXPECT_EQ(6, file.GetPosition());
    ASSERT_EQ(2u, file.Read(6, buffer, 2));
    EXPECT_EQ("67", std::string(buffer, 2));
    EXPECT_TRUE(file.Write(8, "CD", 2));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("0123AB67CD", Read(folder / "rw.bin"));
}

TEST(File, MissingFilesAreReportedOnceUnlessSilent)
{
    TempFolder folder;
    const std::string missing = folder / "missing.bin";
    // The message embeds the full missing path, so the text has to be built from it.
    const std::string expected =
        "Failed to open file at path: " + missing + "\n \n(Filename:  Line: 293)\n\n";
    const struct
    {
        int flags;
        int messages;
    } cases[] = {{0, 1}, {kSilentReturnOnOpenFail, 0}, {kRetryOnOpenFail, 1}, {kSilentReturnOnOpenFail | kRetryOnOpenFail, 0}};
    for (const auto& c : cases)
    {
        // Each case gets a fresh capture, so its count includes only that case's messages.
        ConsoleCapture log;
        File file;
        EXPECT_FALSE(file.Open(missing, kReadPermission, c.flags));
        EXPECT_FALSE(file.IsOpen());
        std::vector<std::string> lines = ConsoleCapture::Lines();
        ASSERT_EQ((size_t)c.messages, lines.size()) << "flags " << c.flags;
        if (c.messages)
        {
            EXPECT_EQ(expected, lines[0]);
        }
    }
}

TEST(File, RetryingOpenSucceedsWhenTheFileAppearsMeanwhile)
{
    TempFolder folder;
    const std::string late = folder / "late.bin";
    // The writer creates the file 0.3 s after the open starts, so the retrying Open must keep
    // trying at least that long. The lambda captures late by reference, which is why the thread is
    // joined while late is still alive.
    std::thread writer([&] {
        Thread::Sleep(0.3);
        WriteBytesToFile("ok", 2, late);
    });
    ConsoleCapture log;
    File file;
    EXPECT_TRUE(file.Open(late, kReadPermission, kRetryOnOpenFail));
    writer.join();
    // An open that succeeds after a retry logs nothing for its earlier failed attempts.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Joined();
}

TEST(File, CloseReportsDataThatCouldNotBeWritten)
{
    // Writes to this device are buffered and succeed; the flush at close finds the device full.
    if (!IsFileCreated("/dev/full") && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ConsoleCapture log;
    File file;
    ASSERT_TRUE(file.Open("/dev/full", kWritePermission));
    EXPECT_TRUE(file.Write("data", 4));
    // The buffered write succeeded, so the failure first appears at Close. The stream is closed
    // anyway.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // The whole-file writer fails on the same device and adds the second message; only the first
    // message's text is checked.
    EXPECT_FALSE(WriteBytesToFile("data", 4, "/dev/full"));
    std::vector<std::string> lines = ConsoleCapture::Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Closing file /dev/full\n \n(Filename:  Line: 312)\n\n", lines[0]);
}

TEST(File, CallsWithoutAnOpenStreamAreReported)
{
    ConsoleCapture log;
    File file;
    char buffer[4];
    EXPECT_EQ(0u, file.Read(0, buffer, 4));
    EXPECT_FALSE(file.Write(0, "x", 1));
    EXPECT_FALSE(file.Write("x", 1));
    // The three failed calls each log one message, in call order: Read, then the positioned Write,
    // then the plain Write.
    EXPECT_TRUE(file.Close()); // closing nothing is not an error
    std::vector<std::string> lines = ConsoleCapture::Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("Reading failed because the file was not opened\n \n(Filename:  Line: 390)\n\n", lines[0]);
    EXPECT_EQ("Writing failed because the file was not opened\n \n(Filename:  Line: 464)\n\n", lines[1]);
    EXPECT_EQ("Writing failed because the file was not opened\n \n(Filename:  Line: 422)\n\n", lines[2]);
}

TEST(File, WholeFileHelpers)
{
    TempFolder folder;
    const std::string path = folder / "whole.bin";
    ASSERT_TRUE(WriteBytesToFile("abcdef", 6, path));
    EXPECT_EQ(6, GetFileLength(path));
    EXPECT_EQ("abcdef", Read(path));

    char buffer[8] = {};
    // The helper reads the first n bytes of the file. Asking for 6 of 6 succeeds and 7 fails.
    EXPECT_TRUE(ReadFileIntoBuffer(path, buffer, 4));
    EXPECT_EQ("abcd", std::string(buffer, 4));
    EXPECT_TRUE(ReadFileIntoBuffer(path, buffer, 6));
    EXPECT_FALSE(ReadFileIntoBuffer(path, buffer, 7)); // the file is shorter than asked

    std::string text = "kept";
    // A missing file gives false and a length of 0 rather than an error value.
    EXPECT_FALSE(ReadStringFromFile(&text, folder / "missing"));
    EXPECT_EQ(0, GetFileLength(folder / "missing"));
    EXPECT_FALSE(ReadFileIntoBuffer(folder / "missing", buffer, 1));
    EXPECT_EQ(nullptr, OpenFileWithMode(path, 7));

    // A directory is not a file, whatever the library's streams make of it.
    ConsoleCapture log;
    // A directory fails in each helper too. Only File::Open logs the "Failed to open" message, so
    // exactly one is counted.
    EXPECT_FALSE(ReadStringFromFile(&text, folder.Path()));
    EXPECT_EQ(0, GetFileLength(folder.Path()));
    EXPECT_FALSE(ReadFileIntoBuffer(folder.Path(), buffer, 1));
    File directory;
    EXPECT_FALSE(directory.Open(folder.Path(), kReadPermission));
    EXPECT_EQ(1, ConsoleCapture::Count("Failed to open file at path: " + folder.Path()));

    // An empty file is valid: the write succeeds, the length is 0 and the read gives "".
    ASSERT_TRUE(WriteBytesToFile("", 0, path));
    EXPECT_EQ(0, GetFileLength(path));
    EXPECT_EQ("", Read(path));
}

TEST(File, RelativePathsResolveAgainstTheBaseDirectory)
{
    TempFolder folder;
    // The base directory starts empty, so this test depends on no earlier test leaving one set.
    EXPECT_EQ("", GetBaseDirectory());
    SetBaseDirectory(folder.Path());
    // A relative name is joined to the base directory, and an absolute path is returned unchanged.
    EXPECT_EQ(folder / "mainData", PathToAbsolutePath("mainData"));
    EXPECT_EQ("/etc/hosts", PathToAbsolutePath("/etc/hosts"));
    EXPECT_TRUE(WriteBytesToFile("x", 1, "mainData"));
    EXPECT_TRUE(IsFileCreated("mainData"));
    EXPECT_EQ(1, GetFileLength("mainData"));
    ClearBaseDirectory();
    EXPECT_EQ("", GetBaseDirectory());
    // The file written through the relative name exists at the absolute path after the base is
    // cleared.
    EXPECT_TRUE(IsFileCreated(folder / "mainData"));
}
