/*
 * Tests the command-line flag parser and the yes/no setting helpers. Each test parses a fresh
 * argument list through Parse, and that parse replaces the flags an earlier call stored, so the
 * tests do not depend on one another's flags. The setting test installs an in-memory store, checks
 * how stored strings read back as booleans, and removes the store at the end.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Map-backed setting store. A missing key returns false and leaves the output value untouched.
class MemoryStore : public BoolSettingStore
{
public:
    std::map<std::string, std::string> values;
    bool GetString(const std::string& key, std::string& value) override
    {
        auto it = values.find(key);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    void SetString(const std::string& key, const std::string& value) override { values[key] = value; }
};

// argv[0] is the program name, and the count comes from the list's size.
void Parse(std::initializer_list<const char*> args)
{
    std::vector<const char*> argv(args);
    ParseCommandLineFlags(static_cast<int>(argv.size()), argv.data());
}
} // namespace

TEST(CommandLine, FlagsIgnoreCaseAndNeedTheHyphen)
{
    Parse({"program", "-BatchMode"});
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsAutomated());
    EXPECT_FALSE(IsInteractiveSession());

    // Words without a leading hyphen are not flags. With neither flag set, the session counts as
    // interactive.
    Parse({"program", "automated", "batchmode"});
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsAutomated());
    EXPECT_TRUE(IsInteractiveSession());

    Parse({"program", "-AUTOMATED"});
    EXPECT_TRUE(IsAutomated());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST(CommandLine, ValuesRunToTheNextFlag)
{
    // The values after -logFile stop at -x, which starts its own list; lookups ignore case.
    Parse({"program", "-logFile", "a.txt", "b.txt", "-x", "c.txt"});
    std::vector<std::string> expected = {"a.txt", "b.txt"};
    EXPECT_EQ(expected, GetCommandLineValues("logFile"));
    EXPECT_EQ("a.txt", GetFirstCommandLineValue("LOGFILE"));
    EXPECT_EQ(std::vector<std::string>{"c.txt"}, GetCommandLineValues("x"));
}

TEST(CommandLine, MissingFlagOrValueAnswersEmpty)
{
    Parse({"program", "-logFile"});
    EXPECT_TRUE(HasCommandLineFlag("logFile"));
    EXPECT_TRUE(GetCommandLineValues("logFile").empty());
    EXPECT_EQ("", GetFirstCommandLineValue("logFile"));
    EXPECT_EQ("", GetFirstCommandLineValue("absent"));
    // A null flag name answers false.
    EXPECT_FALSE(HasCommandLineFlag(nullptr));
}

TEST(CommandLine, NoArgumentsAnswersFalseEverywhere)
{
    // A zero count with a null argv must parse as an empty command line.
    ParseCommandLineFlags(0, nullptr);
    EXPECT_FALSE(HasCommandLineFlag("batchmode"));
    EXPECT_TRUE(GetCommandLineValues("batchmode").empty());
    EXPECT_TRUE(IsInteractiveSession());
}

TEST(BoolSettings, OnlyLowerCaseYesAndNoAreRead)
{
    MemoryStore store;
    SetBoolSettingStore(&store);
    struct Case
    {
        const char* stored;
        bool defaultValue;
        bool expected;
    } cases[] = {
        {"yes", false, true}, {"no", true, false}, {"YES", false, false},
        {"YES", true, true},  {"", true, true},    {"1", false, false},
    };
    // "YES" reads as neither yes nor no, so the default comes back, and so do "" and "1". Only
    // lowercase "yes" and "no" override the default.
    for (const Case& c : cases)
    {
        store.values["key"] = c.stored;
        EXPECT_EQ(c.expected, GetBoolSetting("key", c.defaultValue)) << c.stored;
    }
    EXPECT_TRUE(GetBoolSetting("missing", true));

    // The setter writes lowercase "yes" or "no".
    SetBoolSetting("StatsDone", true);
    EXPECT_EQ("yes", store.values["StatsDone"]);
    SetBoolSetting("StatsDone", false);
    EXPECT_EQ("no", store.values["StatsDone"]);
    // With no store installed, reads return the default.
    SetBoolSettingStore(nullptr);
    EXPECT_TRUE(GetBoolSetting("StatsDone", true));
}
