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
    // For "-frames 10 20" this gives "-frames needs one tick count, got 2 values".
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
    // The error_code overload reports failure instead of throwing; on failure the path is kept as
    // given. lexically_normal folds "." and "..": "../d" from "/x/y" becomes "/x/d".
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure)
        return path;
    return absolute.lexically_normal().string();
}
// A whole number of 1 to 5 digits, no sign, at most 16384.
bool ReadSide(const std::string& text, int& side)
{
    // Five digits at most keeps the value under 100000, so the int cannot overflow before the
    // range check.
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 16384)
        return false;
    side = value;
    return true;
}

bool ReadScreenSize(const std::string& text, int& width, int& height)
{
    // The text is split at its first 'x' or 'X': "96x64" gives 96 and 64, while "96x64x2" fails
    // because "64x2" holds a non-digit.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    if (!ReadSide(text.substr(0, x), w) || !ReadSide(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}
} // namespace

bool ReadPlayerShellOptions(PlayerShellOptions& options, std::string& error)
{
    // Flags are read into a copy and `options` is assigned only at the end, so any failure leaves
    // it unchanged.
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
        // Ten digits at most keep the int64_t far from overflow; a non-digit clears `valid` even
        // though the loop keeps accumulating. "0" is accepted and means running until a quit.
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
        // A flag that is present but followed by a value is rejected rather than ignored.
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
    if (HasCommandLineFlag("window"))
    {
        if (!GetCommandLineValues("window").empty())
        {
            error = "-window takes no value, got '" + GetFirstCommandLineValue("window") + "'";
            return false;
        }
        read.window = true;
    }
    if (HasCommandLineFlag("screen"))
    {
        std::string text;
        if (!ReadOneValue("screen", "size <width>x<height>", text, error))
            return false;
        if (!ReadScreenSize(text, read.screenWidth, read.screenHeight))
        {
            error = "-screen needs <width>x<height> with each from 1 to 16384, got '" + text + "'";
            return false;
        }
    }
    if (HasCommandLineFlag("write-frames"))
    {
        if (!ReadOneValue("write-frames", "folder path", read.frameFolder, error))
            return false;
        read.frameFolder = AbsoluteFromCurrentDirectory(read.frameFolder);
    }
    // Reached only when every flag present was read, so `error` is cleared along with the success.
    options = read;
    error.clear();
    return true;
}
