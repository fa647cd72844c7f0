#include "Runtime/Files/FileUtilities.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/File.h"
#include "Runtime/Files/PathNameUtility.h"

namespace
{
std::mutex g_BaseDirectoryLock;
std::string g_BaseDirectory; // guarded by g_BaseDirectoryLock

bool IsDotOrDotDot(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool IsFileInUse(const std::string& path)
{
    File file;
    // Without read access nobody can use the file through us either: that counts as in use.
    if (!file.Open(path, kReadPermission, 0))
        return true;
    int descriptor = open(PathToAbsolutePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    bool inUse = true;
    if (descriptor >= 0)
    {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            flock(descriptor, LOCK_UN);
            inUse = false;
        }
        close(descriptor);
    }
    file.Close();
    return inUse;
}

// Below the top level, links are not followed: a link back up the tree would make the walk endless.
bool IsInUse(const std::string& path, bool followLinks)
{
    struct stat status;
    std::string absolutePath = PathToAbsolutePath(path);
    int result = followLinks ? stat(absolutePath.c_str(), &status) : lstat(absolutePath.c_str(), &status);
    if (result != 0)
        return false;
    if (S_ISDIR(status.st_mode))
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(path, entries);
        for (const std::string& entry : entries)
            if (IsInUse(entry, false))
                return true;
        return false;
    }
    if (S_ISREG(status.st_mode))
        return IsFileInUse(path);
    return false;
}

bool DeleteRecursive(const std::string& absolutePath)
{
    struct stat status;
    if (lstat(absolutePath.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlink(absolutePath.c_str()) == 0;

    DIR* directory = opendir(absolutePath.c_str());
    if (!directory)
        return false;
    bool succeeded = true;
    while (dirent* entry = readdir(directory))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        if (!DeleteRecursive(AppendPathName(absolutePath, entry->d_name)))
        {
            succeeded = false;
            break;
        }
    }
    closedir(directory);
    return succeeded && rmdir(absolutePath.c_str()) == 0;
}
} // namespace

void SetBaseDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_BaseDirectoryLock);
    g_BaseDirectory = path;
}

void ClearBaseDirectory()
{
    std::lock_guard<std::mutex> lock(g_BaseDirectoryLock);
    g_BaseDirectory.clear();
}

std::string GetBaseDirectory()
{
    std::lock_guard<std::mutex> lock(g_BaseDirectoryLock);
    return g_BaseDirectory;
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(GetBaseDirectory(), path);
}

bool IsFileCreated(const std::string& path)
{
    struct stat status;
    return stat(PathToAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat status;
    return stat(PathToAbsolutePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    return IsInUse(path, true);
}

bool CreateDirectory(const std::string& path)
{
    std::string absolutePath = PathToAbsolutePath(path);
    struct stat status;
    if (stat(absolutePath.c_str(), &status) == 0)
    {
        if (S_ISREG(status.st_mode))
            return false;
        if (S_ISDIR(status.st_mode))
            return true;
    }
    return mkdir(absolutePath.c_str(), 0755) == 0;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    std::string parent = DeleteLastPathNameComponent(path);
    // The parent of "/name" is the root, which the text form leaves empty.
    if (parent.empty() && IsAbsolutePath(path))
        parent.assign(1, '/');
    if (IsDirectoryCreated(parent))
    {
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    if (path.find('/') == std::string::npos)
        return false;
    // A parent that cannot be made (a file in the way, no permission) makes the whole request fail.
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    DIR* directory = opendir(PathToAbsolutePath(path).c_str());
    if (!directory)
        return false;
    while (dirent* entry = readdir(directory))
    {
        if (IsDotOrDotDot(entry->d_name) || IsIgnoredFileName(entry->d_name))
            continue;
        paths.insert(AppendPathName(path, entry->d_name));
    }
    closedir(directory);
    return true;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteRecursive(PathToAbsolutePath(path));
}
