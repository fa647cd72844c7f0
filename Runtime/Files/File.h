// A file handle with positioned reads and writes over the system library's streams, and whole-file helpers.
// Relative paths are resolved against the base directory (see FileUtilities.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum FileMode
{
    kReadPermission = 0,      // "rb"
    kWritePermission = 1,     // "wb": create or truncate
    kReadWritePermission = 2, // "r+b": an existing file
    kAppendPermission = 3,    // "ab"
};

enum FileOpenFlags
{
    kSilentReturnOnOpenFail = 0x1, // no message when the open fails
    kRetryOnOpenFail = 0x2,        // five attempts in all, 0.2 s apart
};

// One stream used by one thread at a time.
class File
{
public:
    File() = default;
    // Closes a stream that is still open, so buffered data is not lost with the handle.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open stream first. True when the file is open afterwards.
    bool Open(const std::string& path, int mode, int flags = 0);
    // Drops the stream and the path. False (with a message) when the system reports an error, which for a
    // written file means its last data may not have reached the disk.
    bool Close();

    // The number of bytes read at offset (fewer at the end of the file), 0 on failure.
    size_t Read(int64_t offset, void* buffer, size_t length);
    // True when every byte was written at offset.
    bool Write(int64_t offset, const void* data, size_t length);
    // Writes at the current position.
    bool Write(const void* data, size_t length);

    bool IsOpen() const { return m_File != nullptr; }
    // -1 after a failed read, write or seek.
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    enum LastOperation
    {
        kNoOperation,
        kReadOperation,
        kWriteOperation,
    };
    bool SeekForOperation(int64_t offset, LastOperation operation);

    int64_t m_Position = 0;
    std::string m_Path;
    FILE* m_File = nullptr;
    // A stream may not switch between reading and writing without a seek in between.
    LastOperation m_LastOperation = kNoOperation;
};

// The stream for an absolute or base-relative path in one of the modes above, or null.
FILE* OpenFileWithMode(const std::string& path, int mode);
// The whole file into out; false when it cannot be opened or sized, false with out emptied on a short read.
bool ReadStringFromFile(std::string* out, const std::string& path);
// True when the file holds at least length bytes and the first length bytes were read into buffer.
bool ReadFileIntoBuffer(const std::string& path, void* buffer, size_t length);
// Creates or truncates the file and writes the bytes; true only when they were written and the file closed cleanly.
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);
// The file's size in bytes, 0 when it cannot be opened.
int64_t GetFileLength(const std::string& path);
