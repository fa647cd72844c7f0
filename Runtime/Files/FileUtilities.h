// Existence and in-use tests, directory creation, listing and deletion, and the base directory that relative
// paths resolve against. Every path goes through PathToAbsolutePath.
#pragma once

#include <set>
#include <string>

// The process-wide base directory: empty at start, the data folder while the engine runs.
// Written on the main thread at engine start and shut-down; read from any thread.
void SetBaseDirectory(const std::string& path);
void ClearBaseDirectory();
std::string GetBaseDirectory();
// An absolute path is kept; any other is joined to the base directory.
std::string PathToAbsolutePath(const std::string& path);

// An existing regular file.
bool IsFileCreated(const std::string& path);
// An existing directory.
bool IsDirectoryCreated(const std::string& path);
// A file someone else holds: it cannot be opened for reading (logged) or cannot take a non-blocking exclusive
// advisory lock. A directory is in use when anything listed below it is; links below it are not followed.
bool IsFileOrDirectoryInUse(const std::string& path);

// True when the directory exists afterwards; false when a file is in the way. New directories get 0755.
bool CreateDirectory(const std::string& path);
// Creates the missing parents first.
bool CreateDirectoryRecursive(const std::string& path);
// Adds path joined with each entry's name (ignored names left out); false, set unchanged, when the directory
// cannot be opened. The set keeps the listing sorted by byte value.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
// Deletes a file, or a directory with everything below it (hidden entries too). A symbolic link is removed,
// never followed. True on success; the first failure stops the deletion.
bool DeleteFileOrDirectory(const std::string& path);
