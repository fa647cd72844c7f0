// The user-defaults stand-in: an in-memory map with a length-prefixed text file behind it, replaced by rename.
//
// File layout: the line "CorvaneDefaults 1", then one record per value:
//   n <type code> <key length> <key bytes> <value text>\n   a number ("q": decimal integer; "f"/"d": hex float)
//   s <key length> <key bytes> <value length> <value bytes>\n  a string
// and the line "end". Lengths are decimal byte counts, so keys and strings may hold any byte.
#include "Platform/Foundation/UserDefaults.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// The newline belongs to the header, so one Literal call matches the whole first line, and a file
// with any other first line is refused as an unknown header.
const char kHeader[] = "CorvaneDefaults 1\n";
const char kFooter[] = "end\n";

const char kTemporaryInfix[] = ".tmp";
const char kDamagedSuffix[] = ".damaged";

// Guards only the lazy creation of g_Standard. The store it creates is never deleted, so the
// reference Standard returns stays valid for the rest of the process.
std::mutex g_StandardMutex;
UserDefaults* g_Standard = nullptr;
// Makes temporary names unique between stores of one process that share a path.
std::atomic<unsigned> g_TemporaryCounter{0};

// On failure `error` holds the reason (errno is not reliable once the file is closed again).
bool ReadFileWhole(const std::string& path, std::string& data, bool& missing, int& error)
{
    // Both outputs are reset first so that a success never reports a stale reason. Only ENOENT
    // counts as missing; any other open failure, such as EACCES, is returned as an error for Load
    // to report.
    missing = false;
    error = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        missing = error == ENOENT;
        return false;
    }
    // A file can be read in several chunks; read returning 0 ends the loop. EINTR is retried, so a
    // signal during the read does not make a readable file look unreadable.
    data.clear();
    char buffer[16384];
    for (;;)
    {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& data)
{
    // write may accept fewer bytes than asked for. The loop resumes at `done` until every byte is
    // written, retrying on EINTR, and gives up on any other error with errno still set for the
    // caller.
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates each ancestor from the top down. For "/a/b/c.prefs", dir is "/a/b": i stops at 2 and at
// 4, giving mkdir("/a") and mkdir("/a/b"). Starting at 1 skips the leading "/". A path without a
// slash, or directly under "/", needs no folder.
bool MakeParentDirectories(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    std::string dir = path.substr(0, slash);
    for (size_t i = 1; i <= dir.size(); ++i)
    {
        if (i == dir.size() || dir[i] == '/')
        {
            std::string part = dir.substr(0, i);
            // EEXIST is accepted, so folders that already exist, including ones made by another
            // process in the meantime, are not failures.
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// "prefs" gives "." and "/prefs" gives "/", so the result can always be passed to opendir or open.
std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<path>.tmp<pid>.<n>": the writer's process ID tells later loads whether the writer is still alive.
std::string TemporaryPathFor(const std::string& path)
{
    // For a store "prefs" written by process 1234, the first temporary is "prefs.tmp1234.0" and
    // the next is "prefs.tmp1234.1". The counter is shared by all stores of the process, so two
    // stores on one path never get the same name.
    return path + kTemporaryInfix + std::to_string(getpid()) + "." + std::to_string(g_TemporaryCounter++);
}

// Removes "<name>.tmp<pid>.<n>" files beside the store whose writer process no longer exists: a writer killed
// mid-write leaves its temporary behind, and nothing else would ever remove it.
void RemoveAbandonedTemporaries(const std::string& path)
{
    // Only names that begin with the store's own file name followed by ".tmp" are considered, so
    // temporaries of other stores in the same folder are left alone.
    const std::string prefix = FileNameOf(path) + kTemporaryInfix;
    DIR* dir = opendir(DirectoryOf(path).c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = strtol(name.c_str() + prefix.size(), &end, 10);
        // The name must continue with a positive decimal process ID followed by '.'. Anything
        // else, such as "prefs.tmpx" or "prefs.tmp-3.0", is skipped.
        if (end == name.c_str() + prefix.size() || *end != '.' || pid <= 0)
            continue;
        // Signal 0 only tests whether the process exists. Only ESRCH means the writer is gone;
        // EPERM means it exists under another user, so its file is kept. The current process's own
        // temporaries survive as well, because kill succeeds for it.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((DirectoryOf(path) + "/" + name).c_str());
    }
    closedir(dir);
}

// A small cursor over the file text; every read checks the bounds.
struct Reader
{
    // The Reader refers to the caller's string, so that string must outlive it. pos never passes
    // data.size(), because every method advances it only over bytes it has checked.
    const std::string& data;
    size_t pos = 0;

    bool Literal(const char* text)
    {
        size_t n = strlen(text);
        // compare clips the length to the bytes that remain, so a literal that runs past the end
        // does not match and pos stays where it was.
        if (data.compare(pos, n, text) != 0)
            return false;
        pos += n;
        return true;
    }
    bool Token(std::string& out)
    {
        // The separator is not consumed; callers follow each Token with Literal(" ") or
        // Literal("\n"). An empty token, or a token with no separator before the end of the data,
        // is refused.
        size_t end = data.find_first_of(" \n", pos);
        if (end == std::string::npos || end == pos)
            return false;
        out.assign(data, pos, end - pos);
        pos = end;
        return true;
    }
    bool Length(size_t& out)
    {
        std::string token;
        // At most 12 digits keeps the value below 10^12, so the multiplication cannot overflow.
        // Signs, spaces and any other non-digit are refused.
        if (!Token(token) || token.size() > 12)
            return false;
        out = 0;
        for (char c : token)
        {
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + static_cast<size_t>(c - '0');
        }
        return true;
    }
    bool Bytes(size_t count, std::string& out)
    {
        // Written as a subtraction from the size so that a huge count cannot overflow pos + count.
        // pos <= size, so the subtraction cannot wrap.
        if (count > data.size() - pos)
            return false;
        out.assign(data, pos, count);
        pos += count;
        return true;
    }
};
} // namespace

UserDefaults& UserDefaults::Standard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    if (g_Standard == nullptr)
        g_Standard = new UserDefaults();
    return *g_Standard;
}

// The file is loaded at once. A missing file empties the store, while a damaged or unreadable file
// leaves any values set before this call in place.
void UserDefaults::SetStandardPath(const std::string& path)
{
    UserDefaults& standard = Standard();
    standard.SetPath(path);
    standard.Load();
}

UserDefaults::UserDefaults(const std::string& path)
    : m_Path(path)
{
}

void UserDefaults::SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Path = path;
}

bool UserDefaults::Load()
{
    // The path is copied under the lock, and all file work is then done without holding it, so
    // setters on other threads are not blocked by the disk.
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        path = m_Path;
    }
    if (path.empty())
        return true;
    RemoveAbandonedTemporaries(path);
    std::string data;
    bool missing = false;
    int readError = 0;
    if (!ReadFileWhole(path, data, missing, readError))
    {
        if (missing)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Values.clear();
            return true;
        }
        ErrorString("Could not read the preferences file " + path + ": " + strerror(readError));
        return false;
    }
    std::string error;
    if (!Deserialize(data, error))
    {
        // The damaged file is moved aside, so the next Synchronize writes a fresh file instead of
        // overwriting it. If the rename fails, the message leaves out the new name.
        const std::string aside = path + kDamagedSuffix;
        const bool movedAside = rename(path.c_str(), aside.c_str()) == 0;
        ErrorString("The preferences file " + path + " is damaged (" + error + ")" +
                    (movedAside ? "; it was moved to " + aside : std::string()) +
                    ". The preferences in memory are kept.");
        return false;
    }
    return true;
}

std::string UserDefaults::Serialize() const
{
    // The lock is held for the whole loop, so the text is one consistent snapshot. Map order makes
    // the output sorted by key and the same for the same values.
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string out = kHeader;
    for (const auto& entry : m_Values)
    {
        const std::string& key = entry.first;
        const Value& value = entry.second;
        if (value.kind == Value::kNumber)
        {
            // Integers are written in decimal; "f" and "d" use %a hex floats, which strtod reads
            // back exactly. For example, double 0.5 under "volume" becomes "n d 6 volume 0x1p-1".
            std::string number = value.typeCode == "q" ? FormatString("%" PRId64, value.integer)
                                                       : FormatString("%a", value.real);
            out += "n " + value.typeCode + " " + std::to_string(key.size()) + " " + key + " " + number + "\n";
        }
        else
        {
            // Both lengths are byte counts, so spaces and newlines inside keys or text are safe.
            // For example, key "name" with text "a b" becomes "s 4 name 3 a b".
            out += "s " + std::to_string(key.size()) + " " + key + " " + std::to_string(value.text.size()) + " " +
                   value.text + "\n";
        }
    }
    out += kFooter;
    return out;
}

bool UserDefaults::Deserialize(const std::string& data, std::string& error)
{
    Reader in{data};
    // Records are collected in a local map and swapped in only after the footer is checked, so any
    // refusal leaves the store's values untouched. When a key repeats, the later record wins.
    std::map<std::string, Value> values;
    if (!in.Literal(kHeader))
    {
        error = "unknown header";
        return false;
    }
    for (;;)
    {
        if (in.Literal(kFooter))
        {
            // The footer must be the last bytes. "end\n" followed by anything else is refused
            // rather than ignored.
            if (in.pos != data.size())
            {
                error = "data after the end marker";
                return false;
            }
            break;
        }
        std::string kind;
        size_t keyLength = 0;
        std::string key;
        Value value;
        if (!in.Token(kind) || !in.Literal(" "))
        {
            error = "truncated record";
            return false;
        }
        if (kind == "n")
        {
            std::string number;
            if (!in.Token(value.typeCode) || !in.Literal(" ") || !in.Length(keyLength) || !in.Literal(" ") ||
                !in.Bytes(keyLength, key) || !in.Literal(" ") || !in.Token(number) || !in.Literal("\n"))
            {
                error = "bad number record";
                return false;
            }
            value.kind = Value::kNumber;
            char* end = nullptr;
            // errno is cleared so that ERANGE can only come from this conversion. `end` must reach
            // the token's end, so "12x" is refused. Tokens hold no spaces, so the whole number is
            // checked.
            errno = 0;
            if (value.typeCode == "q")
                value.integer = strtoll(number.c_str(), &end, 10);
            else if (value.typeCode == "f" || value.typeCode == "d")
                value.real = strtod(number.c_str(), &end);
            else
            {
                error = "unknown number type " + value.typeCode;
                return false;
            }
            if (end == nullptr || *end != '\0' || errno == ERANGE)
            {
                error = "bad number " + number;
                return false;
            }
        }
        else if (kind == "s")
        {
            size_t textLength = 0;
            if (!in.Length(keyLength) || !in.Literal(" ") || !in.Bytes(keyLength, key) || !in.Literal(" ") ||
                !in.Length(textLength) || !in.Literal(" ") || !in.Bytes(textLength, value.text) || !in.Literal("\n"))
            {
                error = "bad string record";
                return false;
            }
            value.kind = Value::kString;
        }
        else
        {
            error = "unknown record kind";
            return false;
        }
        values[key] = value;
    }
    // The lock is needed only for the swap; the old values leave with the local map.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.swap(values);
    return true;
}

bool UserDefaults::Synchronize()
{
    // Taken before m_Mutex and held until the rename. With it, a later call cannot rename its file
    // before an earlier one finishes, so the snapshot taken last is the one left on disk.
    std::lock_guard<std::mutex> writeLock(m_WriteMutex);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        path = m_Path;
    }
    if (path.empty())
        return true; // an in-memory store has nothing to write
    // The snapshot is taken once, before any file work, and setters made after this point wait for
    // the next Synchronize.
    const std::string data = Serialize();
    if (!MakeParentDirectories(path))
    {
        ErrorString("Could not create the folder for the preferences file " + path + ": " + strerror(errno));
        return false;
    }
    const std::string temporary = TemporaryPathFor(path);
    // O_EXCL refuses an existing file, so a leftover temporary with the same name is never reused
    // or written through. 0600 keeps the file to its owner.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        ErrorString("Could not write the preferences file " + temporary + ": " + strerror(errno));
        return false;
    }
    // The first failure's reason is kept: the calls after it may change errno.
    int error = 0;
    // fsync puts the new contents on disk before the rename makes them visible. A crash after the
    // rename then cannot leave a renamed but empty file.
    if (!WriteAll(fd, data) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    // The rename is attempted only after every earlier step has succeeded. It replaces the old
    // file in one step, so readers see either the old or the new file.
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ErrorString("Could not write the preferences file " + path + ": " + strerror(error));
        // The temporary is removed on every failure after it was created, so failed writes leave
        // nothing for RemoveAbandonedTemporaries to find.
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors here are ignored: the new file is already in place, and the call still reports
    // success.
    if (dirFd >= 0)
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

void UserDefaults::Store(const std::string& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces any earlier value under the key, whatever its kind, so a string can replace a
    // number and the reverse.
    m_Values[key] = value;
}

void UserDefaults::SetInteger(const std::string& key, int64_t value)
{
    Value v;
    v.kind = Value::kNumber;
    v.typeCode = "q";
    v.integer = value;
    Store(key, v);
}

void UserDefaults::SetReal(const std::string& key, const char* typeCode, double value)
{
    Value v;
    v.kind = Value::kNumber;
    // SetFloat passes its float widened to a double, so "f" values are kept and written as doubles
    // and only the type code marks them as floats.
    v.typeCode = typeCode;
    v.real = value;
    Store(key, v);
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    SetReal(key, "f", value);
}

void UserDefaults::SetDouble(const std::string& key, double value)
{
    SetReal(key, "d", value);
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    Value v;
    v.kind = Value::kString;
    v.text = value;
    Store(key, v);
}

bool UserDefaults::ValueForKey(const std::string& key, Value& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    // The value is copied out under the lock, so the caller's copy is unaffected by later changes
    // to the store.
    out = it->second;
    return true;
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

std::vector<std::string> UserDefaults::Keys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}
