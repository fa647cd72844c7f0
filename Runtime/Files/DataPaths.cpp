#include "Runtime/Files/DataPaths.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"

namespace
{
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}
} // namespace

std::string GetDataPath()
{
    std::string bundle = GetAppBundlePath();
    // "Data" alone would be resolved against whatever directory the process happens to run in.
    if (bundle.empty())
        return std::string();
    return AppendPathName(bundle, "Data");
}

std::string GetStreamingAssetsPath()
{
    std::string data = GetDataPath();
    return data.empty() ? std::string() : AppendPathName(data, "Raw");
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsPath());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesDirectory());
}
