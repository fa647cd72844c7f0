#include "Runtime/Files/File.h"

#include <cerrno>
#include <sys/stat.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The line numbers are part of the message contract that log readers match on.
enum
{
    kLineOpenFailed = 293,
    kLineCloseFailed = 312,
    kLineReadNotOpen = 390,
    kLineWriteNotOpen = 422,
    kLineWriteAtNotOpen = 464,
};

const int kOpenAttempts = 5;
const double kOpenRetryDelay = 0.2;

const char* ModeString(int mode)
{
    switch (mode)
    {
    case kReadPermission:
        return "rb";
    case kWritePermission:
        return "wb";
    case kReadWritePermission:
        return "r+b";
    case kAppendPermission:
        return "ab";
    default:
        return nullptr;
    }
}

void ReportFileError(const std::string& message, int line)
{
    ReportMessage(message.c_str(), 0, "", line, kModeError);
}

// The stream's size, or -1; the stream is left at its start.
int64_t StreamLength(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    int64_t length = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}
} // namespace

FILE* OpenFileWithMode(const std::string& path, int mode)
{
    const char* modeString = ModeString(mode);
    if (!modeString)
        return nullptr;
    FILE* file = fopen(PathToAbsolutePath(path).c_str(), modeString);
    // The library opens a directory for reading; its "size" is then a hash cookie that callers would
    // allocate. A directory is not a file.
    struct stat status;
    if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode))
    {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

File::~File()
{
    if (m_File)
        Close();
}

bool File::Open(const std::string& path, int mode, int flags)
{
    Close();
    m_Path = path;
    m_LastOperation = kNoOperation;

    int attempts = (flags & kRetryOnOpenFail) ? kOpenAttempts : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        m_File = OpenFileWithMode(path, mode);
        m_Position = 0;
        if (m_File)
        {
            if (mode == kAppendPermission)
            {
                // Where an append stream starts is left to the library; writes go to the end, so report that.
                fseeko(m_File, 0, SEEK_END);
                m_Position = ftello(m_File);
            }
            return true;
        }
        if (attempt < attempts)
            Thread::Sleep(kOpenRetryDelay);
    }

    if (!(flags & kSilentReturnOnOpenFail))
        ReportFileError("Failed to open file at path: " + path, kLineOpenFailed);
    return false;
}

bool File::Close()
{
    bool succeeded = true;
    if (m_File)
    {
        if (fclose(m_File) != 0)
        {
            ReportFileError("Closing file " + m_Path, kLineCloseFailed);
            succeeded = false;
        }
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastOperation = kNoOperation;
    return succeeded;
}

bool File::SeekForOperation(int64_t offset, LastOperation operation)
{
    bool switching = m_LastOperation != kNoOperation && m_LastOperation != operation;
    if (offset != m_Position || switching)
    {
        if (fseeko(m_File, offset, SEEK_SET) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_Position = offset;
    }
    m_LastOperation = operation;
    return true;
}

size_t File::Read(int64_t offset, void* buffer, size_t length)
{
    if (!m_File)
    {
        ReportFileError("Reading failed because the file was not opened", kLineReadNotOpen);
        return 0;
    }
    if (!SeekForOperation(offset, kReadOperation))
        return 0;
    size_t count = fread(buffer, 1, length, m_File);
    if (count != length && ferror(m_File))
    {
        clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position += (int64_t)count;
    return count;
}

bool File::Write(int64_t offset, const void* data, size_t length)
{
    if (!m_File)
    {
        ReportFileError("Writing failed because the file was not opened", kLineWriteAtNotOpen);
        return false;
    }
    if (!SeekForOperation(offset, kWriteOperation))
        return false;
    size_t count = fwrite(data, 1, length, m_File);
    if (count != length)
    {
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    m_Position += (int64_t)count;
    return true;
}

bool File::Write(const void* data, size_t length)
{
    if (!m_File)
    {
        ReportFileError("Writing failed because the file was not opened", kLineWriteNotOpen);
        return false;
    }
    // No seek to a position, but a stream that was read from must be repositioned before it can write.
    if (m_LastOperation == kReadOperation && fseeko(m_File, 0, SEEK_CUR) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_LastOperation = kWriteOperation;
    size_t count = fwrite(data, 1, length, m_File);
    if (count != length)
    {
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    if (m_Position >= 0)
        m_Position += (int64_t)count;
    return true;
}

bool ReadStringFromFile(std::string* out, const std::string& path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (!file)
        return false;
    int64_t length = StreamLength(file);
    if (length < 0)
    {
        fclose(file);
        return false;
    }
    out->resize((size_t)length);
    size_t count = length > 0 ? fread(&(*out)[0], 1, (size_t)length, file) : 0;
    fclose(file);
    if (count != (size_t)length)
    {
        out->clear();
        return false;
    }
    return true;
}

bool ReadFileIntoBuffer(const std::string& path, void* buffer, size_t length)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (!file)
        return false;
    int64_t fileLength = StreamLength(file);
    bool succeeded = fileLength >= 0 && (uint64_t)fileLength >= length && fread(buffer, 1, length, file) == length;
    fclose(file);
    return succeeded;
}

bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, 0))
        return false;
    bool written = file.Write(data, length);
    bool closed = file.Close();
    return written && closed;
}

int64_t GetFileLength(const std::string& path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (!file)
        return 0;
    int64_t length = StreamLength(file);
    fclose(file);
    return length < 0 ? 0 : length;
}
