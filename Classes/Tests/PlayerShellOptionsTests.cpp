// The Linux player's flags: defaults, values, paths made absolute from the current directory, and refusals that
// name the flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/PlayerShellOptions.h"
#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
// Puts a program name in front as argv[0] before handing the list to the global flag parser, then
// reads the options from what was parsed.
bool ReadWith(std::vector<const char*> arguments, PlayerShellOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "CorvanePlayer");
    ParseCommandLineFlags(int(arguments.size()), arguments.data());
    return ReadPlayerShellOptions(options, error);
}
} // namespace

TEST(PlayerShellOptions, DefaultsAndEveryFlagWithItsValue)
{
    struct Case
    {
        std::vector<const char*> arguments;
        // Filled positionally: data folder, frames, virtual clock, events path, window, screen
        // width, screen height and frame folder, as the checks below read them.
        PlayerShellOptions expected;
    };
    // The first case gives the defaults: no data folder, 0 frames, real clock, no events file,
    // window off, 1136 by 640 and no frame folder. Flag names and the x in a size ignore case.
    // -batchmode is accepted without changing any field. Absolute paths are normalized lexically,
    // so /tmp/../tmp/events.txt becomes /tmp/events.txt.
    const Case cases[] = {
        {{"-batchmode"}, {"", 0, false, "", false, 1136, 640, ""}},
        {{"-data-folder", "/srv/game/Data", "-FRAMES", "120", "-virtual-clock", "-batchmode", "-events",
          "/tmp/../tmp/events.txt"},
         {"/srv/game/Data", 120, true, "/tmp/events.txt", false, 1136, 640, ""}},
        // 0 runs until a quit.
        {{"-frames", "0"}, {"", 0, false, "", false, 1136, 640, ""}},
        {{"-frames", "2147483647", "-Virtual-Clock"}, {"", 2147483647, true, "", false, 1136, 640, ""}},
        {{"-window", "-screen", "640x480", "-write-frames", "/tmp/x/../frames"},
         {"", 0, false, "", true, 640, 480, "/tmp/frames"}},
        {{"-screen", "1X16384"}, {"", 0, false, "", false, 1, 16384, ""}},
    };
    for (const Case& c : cases)
    {
        PlayerShellOptions options;
        std::string error;
        ASSERT_TRUE(ReadWith(c.arguments, options, error)) << error;
        EXPECT_EQ(c.expected.dataFolder, options.dataFolder);
        EXPECT_EQ(c.expected.frames, options.frames);
        EXPECT_EQ(c.expected.virtualClock, options.virtualClock);
        EXPECT_EQ(c.expected.eventsPath, options.eventsPath);
        EXPECT_EQ(c.expected.window, options.window);
        EXPECT_EQ(c.expected.screenWidth, options.screenWidth);
        EXPECT_EQ(c.expected.screenHeight, options.screenHeight);
        EXPECT_EQ(c.expected.frameFolder, options.frameFolder);
    }
}

TEST(PlayerShellOptions, RelativePathsAreTakenFromTheCurrentDirectory)
{
    PlayerShellOptions options;
    std::string error;
    // Relative paths are joined to the current directory and normalized, which also drops the
    // leading ./ of the events path.
    ASSERT_TRUE(ReadWith({"-data-folder", "Game/Data", "-events", "./run/events.txt"}, options, error)) << error;
    const std::filesystem::path current = std::filesystem::current_path();
    EXPECT_EQ((current / "Game/Data").lexically_normal().string(), options.dataFolder);
    EXPECT_EQ((current / "run/events.txt").lexically_normal().string(), options.eventsPath);
}

TEST(PlayerShellOptions, MalformedFlagsAreRefusedByName)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* error;
    };
    // A word starting with a dash is taken as the next flag, not as a value. So -data-folder
    // followed by -frames, and -frames followed by -1, both report that no value was given.
    // Numbers are plain decimal: 1e3, a sign as in +48, and anything past 2147483647 are refused.
    // Each screen side runs from 1 to 16384, and a side missing on either end of the x fails.
    const Case cases[] = {
        {{"-data-folder"}, "-data-folder needs one folder path, got none"},
        {{"-data-folder", "-frames", "3"}, "-data-folder needs one folder path, got none"},
        {{"-data-folder", "a", "b"}, "-data-folder needs one folder path, got 2 values"},
        {{"-frames"}, "-frames needs one tick count, got none"},
        {{"-frames", "-1"}, "-frames needs one tick count, got none"},
        {{"-frames", "ten"}, "-frames needs a whole number of ticks from 0 to 2147483647, got 'ten'"},
        {{"-frames", "2147483648"}, "-frames needs a whole number of ticks from 0 to 2147483647, got '2147483648'"},
        {{"-frames", "99999999999"}, "-frames needs a whole number of ticks from 0 to 2147483647, got '99999999999'"},
        {{"-frames", "1e3"}, "-frames needs a whole number of ticks from 0 to 2147483647, got '1e3'"},
        {{"-virtual-clock", "yes"}, "-virtual-clock takes no value, got 'yes'"},
        {{"-events"}, "-events needs one event file path, got none"},
        {{"-window", "yes"}, "-window takes no value, got 'yes'"},
        {{"-screen"}, "-screen needs one size <width>x<height>, got none"},
        {{"-screen", "640"}, "-screen needs <width>x<height> with each from 1 to 16384, got '640'"},
        {{"-screen", "0x480"}, "-screen needs <width>x<height> with each from 1 to 16384, got '0x480'"},
        {{"-screen", "640x16385"}, "-screen needs <width>x<height> with each from 1 to 16384, got '640x16385'"},
        {{"-screen", "640x+48"}, "-screen needs <width>x<height> with each from 1 to 16384, got '640x+48'"},
        {{"-screen", "x480"}, "-screen needs <width>x<height> with each from 1 to 16384, got 'x480'"},
        {{"-write-frames"}, "-write-frames needs one folder path, got none"},
    };
    for (const Case& c : cases)
    {
        PlayerShellOptions options;
        // A value unlike the default, so that any write made before the refusal would show.
        options.frames = 77;
        std::string error;
        EXPECT_FALSE(ReadWith(c.arguments, options, error)) << c.error;
        EXPECT_EQ(c.error, error);
        // A refusal leaves the options as they were.
        EXPECT_EQ(77, options.frames);
    }
}
