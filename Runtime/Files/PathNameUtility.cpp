#include "Runtime/Files/PathNameUtility.h"

#include "Runtime/Core/Utilities/Word.h"

namespace
{
char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix, size_t suffixLength)
{
    if (text.size() < suffixLength)
        return false;
    size_t start = text.size() - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
        if (ToLowerAscii(text[start + i]) != ToLowerAscii(suffix[i]))
            return false;
    return true;
}
} // namespace

std::string AppendPathName(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aEnds = a.back() == '/';
    bool bStarts = b.front() == '/';
    if (aEnds && bStarts)
        return a + b.substr(1);
    if (aEnds || bStarts)
        return a + b;
    return a + '/' + b;
}

std::string AppendPathNameExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    return name + '.' + extension;
}

std::string GetPathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return std::string();
    return path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsSamePathOrChild(const std::string& path, const std::string& base)
{
    if (base.size() > path.size())
        return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (ToLowerAscii(path[i]) != ToLowerAscii(base[i]))
            return false;
    return base.empty() || path.size() == base.size() || path[base.size()] == '/' || base.back() == '/';
}

bool IsIgnoredFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.back() == '~')
        return true;
    if (StrICmp(name.c_str(), "cvs") == 0)
        return true;
    return name.size() >= 4 && EndsWithIgnoringCase(name, ".tmp", 4);
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string ConvertToPlatformPath(const std::string& path)
{
    return path;
}
