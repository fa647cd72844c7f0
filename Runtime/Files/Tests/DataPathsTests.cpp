/*
 * Tests of the data-path getters. The Data and streaming-assets folders are derived from the
 * bundle path. The persistent and cache folders come from explicit settings or, by default, from
 * the XDG home variables, and are created when missing. Each test installs its own
 * ApplicationFolderSettings through SetApplicationFolderSettings, and the fixture restores a
 * default-constructed set afterwards. The XDG test saves and restores the environment itself.
 */
#include "Runtime/Files/DataPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/Tests/TempFolder.h"

namespace
{
class DataPaths : public ::testing::Test
{
protected:
    // Going back to default settings after each test keeps one test's bundle or folder paths from
    // reaching the next. The test of the default data folder depends on that.
    void TearDown() override { SetApplicationFolderSettings(ApplicationFolderSettings()); }
};
} // namespace

TEST_F(DataPaths, DataAndStreamingAssetsFollowTheBundle)
{
    ApplicationFolderSettings settings;
    settings.bundlePath = "/opt/game";
    // With the bundle at "/opt/game", the data path is bundle + "/Data" and streaming assets is
    // data + "/Raw".
    SetApplicationFolderSettings(settings);
    EXPECT_EQ("/opt/game/Data", GetDataPath());
    EXPECT_EQ("/opt/game/Data/Raw", GetStreamingAssetsPath());
}

TEST_F(DataPaths, ByDefaultTheDataFolderSitsBesideTheExecutable)
{
    // This runs with no settings installed, so the data path must come from the executable's
    // location.
    std::string data = GetDataPath();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ('/', data[0]);
    EXPECT_EQ(GetAppBundlePath() + "/Data", data);
}

TEST_F(DataPaths, PersistentAndCacheFoldersAreCreatedWhenMissing)
{
    TempFolder folder;
    ApplicationFolderSettings settings;
    settings.documentsPath = folder / "home/Documents";
    // The cache path lies three levels below the temporary folder, and none of those levels exist
    // yet. The getter is expected to make every missing parent.
    settings.cachesPath = folder / "cache/deep/Caches";
    SetApplicationFolderSettings(settings);
    EXPECT_EQ(folder / "home/Documents", GetPersistentDataPath());
    EXPECT_TRUE(IsDirectoryCreated(folder / "home/Documents"));
    EXPECT_EQ(folder / "cache/deep/Caches", GetTemporaryCachePath());
    EXPECT_TRUE(IsDirectoryCreated(folder / "cache/deep/Caches"));
}

TEST_F(DataPaths, AFolderThatCannotBeCreatedGivesAnEmptyPath)
{
    TempFolder folder;
    // A plain file named "file" blocks both folders: Documents would need a directory below a
    // file, and the cache path is the file itself. Both getters answer with an empty string.
    ASSERT_TRUE(WriteBytesToFile("x", 1, folder / "file"));
    ApplicationFolderSettings settings;
    settings.documentsPath = folder / "file/Documents";
    settings.cachesPath = folder / "file";
    SetApplicationFolderSettings(settings);
    EXPECT_EQ("", GetPersistentDataPath());
    EXPECT_EQ("", GetTemporaryCachePath());
}

TEST_F(DataPaths, DefaultsLieUnderTheXdgHomes)
{
    TempFolder folder;
    // The getenv results are copied into strings before setenv runs, because setenv may overwrite
    // the text that getenv returned.
    const char* oldData = getenv("XDG_DATA_HOME");
    const char* oldCache = getenv("XDG_CACHE_HOME");
    std::string savedData = oldData ? oldData : "";
    std::string savedCache = oldCache ? oldCache : "";
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);

    // With default settings, the persistent path is XDG_DATA_HOME plus the application folder plus
    // "/Documents", and the cache path is XDG_CACHE_HOME plus the application folder.
    EXPECT_EQ(folder / "data/Corvane/Documents", GetPersistentDataPath());
    EXPECT_TRUE(IsDirectoryCreated(folder / "data/Corvane/Documents"));
    EXPECT_EQ(folder / "cache/Corvane", GetTemporaryCachePath());

    // A variable that was unset before is unset again rather than set to an empty value. A failed
    // EXPECT does not return, so this restoring still runs.
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (oldCache)
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}
