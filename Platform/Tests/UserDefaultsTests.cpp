/*
 * Tests the on-disk preferences store: values of each type survive Synchronize and Load; a missing
 * file loads as empty, while a damaged one is reported, moved aside as .damaged, and leaves
 * in-memory values in place; a writer killed mid-write leaves one whole generation; concurrent
 * Synchronize calls end with the latest values; Load removes only temporaries of dead processes.
 * The helpers make scratch folders, list and read files, and write or check a generation of
 * values.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
std::string TemporaryDirectory()
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; on failure
    // /tmp is used.
    char pattern[] = "/tmp/corvane-defaults-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// Skips every name starting with a dot, which drops . and ..; sorted so lists compare equal; empty
// when the folder cannot be opened.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* entry = readdir(d))
        {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string DirectoryOfTest(const std::string& path)
{
    // The text before the last slash: "/tmp/x/prefs" gives "/tmp/x".
    return path.substr(0, path.find_last_of('/'));
}

// Every value written in one generation carries that generation's number, so a mix of two writes is visible.
void FillGeneration(UserDefaults& defaults, int generation, int keys)
{
    for (int k = 0; k < keys; ++k)
    {
        std::string key = "key" + std::to_string(k);
        // Types cycle by k % 3: integer, float, then 200 copies of one letter picked by the
        // generation followed by its number; generation 27 gives 200 'b' then "27".
        if (k % 3 == 0)
            defaults.SetInteger(key, generation);
        else if (k % 3 == 1)
            defaults.SetFloat(key, static_cast<float>(generation));
        else
            defaults.SetString(key, std::string(200, 'a' + generation % 26) + std::to_string(generation));
    }
}

// The generation all values agree on, or -1 when they disagree or any is missing.
int GenerationOf(const UserDefaults& defaults, int keys)
{
    // -2 marks that no value has been read yet, kept apart from the -1 answer.
    int generation = -2;
    for (int k = 0; k < keys; ++k)
    {
        UserDefaults::Value value;
        if (!defaults.ValueForKey("key" + std::to_string(k), value))
            return -1;
        int g = k % 3 == 0 ? static_cast<int>(value.integer)
                : k % 3 == 1 ? static_cast<int>(value.real)
                             : atoi(value.text.c_str() + 200);
        if (generation == -2)
            generation = g;
        else if (g != generation)
            return -1;
    }
    return generation;
}
} // namespace

TEST(UserDefaults, ValuesSurviveAWriteAndReload)
{
    // The folders sub/dir do not exist yet, so Synchronize has to create them.
    std::string path = TemporaryDirectory() + "/sub/dir/prefs";
    UserDefaults written(path);
    written.SetInteger("count", -42);
    written.SetFloat("volume", 0.1f);
    written.SetDouble("precise", 1.0 / 3.0);
    // The length 30 is given so the embedded NUL and the text after it are part of the value.
    written.SetString("name", std::string("with\nnewline, spaces and \0nul", 30));
    written.SetString("key with spaces\n", "");
    ASSERT_TRUE(written.Synchronize());

    UserDefaults read(path);
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(written.Keys(), read.Keys());
    UserDefaults::Value value;
    ASSERT_TRUE(read.ValueForKey("count", value));
    EXPECT_EQ("q", value.typeCode);
    EXPECT_EQ(-42, value.integer);
    ASSERT_TRUE(read.ValueForKey("volume", value));
    EXPECT_EQ("f", value.typeCode);
    // A float comes back in real; it is narrowed again before comparing.
    EXPECT_EQ(0.1f, static_cast<float>(value.real));
    ASSERT_TRUE(read.ValueForKey("precise", value));
    EXPECT_EQ(1.0 / 3.0, value.real);
    ASSERT_TRUE(read.ValueForKey("name", value));
    EXPECT_EQ(std::string("with\nnewline, spaces and \0nul", 30), value.text);
    EXPECT_TRUE(read.ValueForKey("key with spaces\n", value));
}

TEST(UserDefaults, MissingFileIsAnEmptyStoreAndDamagedFilesAreReported)
{
    std::string dir = TemporaryDirectory();
    UserDefaults absent(dir + "/none");
    EXPECT_TRUE(absent.Load());
    EXPECT_TRUE(absent.Keys().empty());

    // Each text breaks the file format in a different way, from an empty file to trailing bytes
    // after the end line.
    const char* damaged[] = {
        "",
        "CorvaneDefaults 2\nend\n",
        "CorvaneDefaults 1\ns 3 abc 5 xy\nend\n",
        "CorvaneDefaults 1\nn q 1 a 12\n",
        "CorvaneDefaults 1\nn q 1 a 1z\nend\n",
        "CorvaneDefaults 1\nn x 1 a 1\nend\n",
        "CorvaneDefaults 1\ns 99999999999999 a\nend\n",
        "CorvaneDefaults 1\nend\ntrailing",
    };
    // Removes its hook when the test ends, even through a failed assertion.
    ConsoleCapture capture;
    for (const char* text : damaged)
    {
        ConsoleCapture::Clear();
        std::string path = dir + "/damaged";
        std::ofstream(path, std::ios::binary) << text;
        UserDefaults defaults(path);
        // Set before Load, to show that a failed load keeps what is already in memory.
        defaults.SetString("kept", "yes");
        EXPECT_FALSE(defaults.Load()) << text;
        // Exactly one message per damaged file.
        ASSERT_EQ(1u, ConsoleCapture::Size()) << text;
        EXPECT_NE(std::string::npos, ConsoleCapture::First().find("is damaged")) << ConsoleCapture::First();
        UserDefaults::Value value;
        EXPECT_TRUE(defaults.ValueForKey("kept", value)) << text;
        // The damaged bytes are set aside, not left for the next write to destroy.
        EXPECT_FALSE(Exists(path)) << text;
        EXPECT_EQ(text, ReadWhole(path + ".damaged"));
    }
}

TEST(UserDefaults, KillingAWriterLeavesTheOldOrTheNewPreferences)
{
    const int kKeys = 300;
    std::string path = TemporaryDirectory() + "/prefs";
    {
        UserDefaults first(path);
        FillGeneration(first, 0, kKeys);
        ASSERT_TRUE(first.Synchronize());
    }
    std::mt19937 random(1234);
    int generationsSeen = 0;
    // Each round forks a writer that rewrites every key in an endless loop and kills it at a
    // random moment; 12 rounds give several chances to land inside a write.
    for (int round = 0; round < 12; ++round)
    {
        // The writer reports its first complete write, so that on a loaded machine the kill still lands among
        // writes rather than always before the first one.
        int firstWrite[2];
        ASSERT_EQ(0, pipe(firstWrite));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child never leaves this loop; SIGKILL ends it, so none of its destructors run.
            close(firstWrite[0]);
            UserDefaults writer(path);
            for (int generation = 1;; ++generation)
            {
                FillGeneration(writer, generation, kKeys);
                writer.Synchronize();
                if (generation == 1)
                {
                    char done = 1;
                    (void)!write(firstWrite[1], &done, 1);
                    close(firstWrite[1]);
                }
            }
        }
        // With the parent's write end closed, read returns 0 instead of blocking if the child dies
        // before writing.
        close(firstWrite[1]);
        char done = 0;
        const bool wrote = read(firstWrite[0], &done, 1) == 1;
        close(firstWrite[0]);
        if (wrote)
            usleep(500 + random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(wrote) << "round " << round << ": the writer died before its first write";

        UserDefaults reader(path);
        ASSERT_TRUE(reader.Load()) << "round " << round;
        int generation = GenerationOf(reader, kKeys);
        // -1 means the values disagree or some are missing.
        ASSERT_GE(generation, 0) << "round " << round << ": values of two writes mixed";
        // Counts rounds in which a write after generation 0 became visible.
        generationsSeen += generation > 0;
        // Loading removed whatever the killed writer left half-written beside the file.
        EXPECT_EQ(std::vector<std::string>{"prefs"}, FilesIn(DirectoryOfTest(path))) << "round " << round;
    }
    EXPECT_GT(generationsSeen, 0); // the writer did get through some writes
}

TEST(UserDefaults, ConcurrentWritersLeaveTheLatestValuesOnDisk)
{
    const std::string path = TemporaryDirectory() + "/prefs";
    UserDefaults shared(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Four threads each set their own key and the shared "last" key, then synchronize, 20
        // times.
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 20; ++i)
            {
                shared.SetInteger("thread" + std::to_string(t), i);
                shared.SetString("last", std::to_string(t) + ":" + std::to_string(i));
                EXPECT_TRUE(shared.Synchronize());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The last write to finish carries every value set before it, so the file is the store as it is now.
    EXPECT_EQ(shared.Serialize(), ReadWhole(path));
    // No temporary file is left beside the store.
    EXPECT_EQ(std::vector<std::string>{"prefs"}, FilesIn(DirectoryOfTest(path)));
}

TEST(UserDefaults, OnlyTemporariesOfDeadWritersAreRemoved)
{
    const std::string dir = TemporaryDirectory();
    const std::string path = dir + "/prefs";
    // The child exits at once and is reaped, so its pid names a process that is no longer running.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    // Temporaries are named path.tmp<pid>.<n>: the dead pid's file must go, this live process's
    // must stay, and a name without a number is left alone.
    const std::string dead = path + ".tmp" + std::to_string(child) + ".0";
    const std::string alive = path + ".tmp" + std::to_string(getpid()) + ".7";
    const std::string unrelated = path + ".tmpnotapid";
    for (const std::string& name : {dead, alive, unrelated})
        std::ofstream(name) << "partial";
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.Load());
    EXPECT_FALSE(Exists(dead));
    EXPECT_TRUE(Exists(alive));
    EXPECT_TRUE(Exists(unrelated));
}
