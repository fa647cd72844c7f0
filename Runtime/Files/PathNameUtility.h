// Path names as '/'-separated texts: joining, extensions, components and the names directory listings skip.
// Pure text operations; nothing here touches the file system.
#pragma once

#include <string>

// a and b joined with exactly one '/' at the seam; an empty side leaves the other unchanged.
std::string AppendPathName(const std::string& a, const std::string& b);
// name + "." + extension, or name when the extension is empty.
std::string AppendPathNameExtension(const std::string& name, const std::string& extension);
// The text after the last '.' of the last component; empty when that component has none.
std::string GetPathNameExtension(const std::string& path);
// The path without its last '.' and what follows, when that '.' lies in the last component.
std::string DeletePathNameExtension(const std::string& path);
// The text after the last '/', or the whole path.
std::string GetLastPathNameComponent(const std::string& path);
// The text before the last '/', or empty.
std::string DeleteLastPathNameComponent(const std::string& path);
// Whether path is base or lies below it, ignoring ASCII letter case.
bool IsSamePathOrChild(const std::string& path, const std::string& base);
// Directory entries the engine never lists: empty, hidden (leading '.'), "cvs", backups ('~') and ".tmp" files.
bool IsIgnoredFileName(const std::string& name);
// Non-empty and starting with '/'.
bool IsAbsolutePath(const std::string& path);
// Paths need no conversion on this platform; the scripting host calls this before it uses a path.
std::string ConvertToPlatformPath(const std::string& path);
