// Reading and checking the Linux player's flags.
#include "Classes/PlayerShellOptions.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
// The flag's one value; false with a message when the flag is there without exactly one.
bool ReadOneValue(const char* flag, const char* what, std::string& value, std::string& error)
{
    const std::vector<std::string> values = GetCommandLineValues(flag);
    if (values.size() != 1)
    {
        error = std::string("-") + flag + " needs one " + what +
                (values.empty() ? std::string(", got none") : ", got " + std::to_string(values.size()) + " values");
        return false;
    }
    value = values[0];
    return true;
}

// Relative paths are meant from where the player was started, not from the folders the engine works in later.
std::string AbsoluteFromCurrentDirectory(const std::string& path)
{
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure)
        return path;
    return absolute.lexically_normal().string();
}
} // namespace

bool ReadPlayerShellOptions(PlayerShellOptions& options, std::string& error)
{
    PlayerShellOptions read;
    if (HasCommandLineFlag("data-folder"))
    {
        if (!ReadOneValue("data-folder", "folder path", read.dataFolder, error))
            return false;
        read.dataFolder = AbsoluteFromCurrentDirectory(read.dataFolder);
    }
    if (HasCommandLineFlag("frames"))
    {
        std::string text;
        if (!ReadOneValue("frames", "tick count", text, error))
            return false;
        int64_t count = 0;
        bool valid = !text.empty() && text.size() <= 10;
        for (char c : text)
        {
            valid = valid && c >= '0' && c <= '9';
            count = count * 10 + (c - '0');
        }
        if (!valid || count > 2147483647)
        {
            error = "-frames needs a whole number of ticks from 0 to 2147483647, got '" + text + "'";
            return false;
        }
        read.frames = int(count);
    }
    if (HasCommandLineFlag("virtual-clock"))
    {
        if (!GetCommandLineValues("virtual-clock").empty())
        {
            error = "-virtual-clock takes no value, got '" + GetFirstCommandLineValue("virtual-clock") + "'";
            return false;
        }
        read.virtualClock = true;
    }
    if (HasCommandLineFlag("events"))
    {
        if (!ReadOneValue("events", "event file path", read.eventsPath, error))
            return false;
        read.eventsPath = AbsoluteFromCurrentDirectory(read.eventsPath);
    }
    options = read;
    error.clear();
    return true;
}
