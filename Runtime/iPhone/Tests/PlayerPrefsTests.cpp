/*
 * Tests the preference store against the standard user defaults. They cover '@' keys read back
 * under '_', reads that refuse other types, doubles written directly being read as floats,
 * presence and deletion of empty values, the exact yes/no boolean strings and their use as the
 * core's bool setting store, and the storage file under the persistent data folder. The fixture
 * empties the store before and after every test, so no test sees another's values. The storage
 * test puts the application folder settings back to the ones it saved.
 */
#include "Runtime/iPhone/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { PlayerPrefs::DeleteAll(); }
    void TearDown() override { PlayerPrefs::DeleteAll(); }
};
} // namespace

TEST_F(PlayerPrefsTest, AtSignsAndUnderscoresNameTheSameEntry)
{
    PlayerPrefs::SetInt("x@y", 5);
    // The value written under "x@y" is found under "x_y", so the two spellings name one entry.
    EXPECT_EQ(5, PlayerPrefs::GetInt("x_y", 0));
    // The store is emptied again, so the reverse direction is checked on a store holding only
    // "a_b".
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("a_b", "v");
    EXPECT_TRUE(PlayerPrefs::HasKey("a@b"));
}

TEST_F(PlayerPrefsTest, ReadsNeverConvertBetweenTypes)
{
    PlayerPrefs::SetInt("int", 3);
    PlayerPrefs::SetFloat("float", 2.5f);
    PlayerPrefs::SetString("string", "12");
    // Each row reads one key with all three getters, and only the getter of the stored type
    // returns it. For example, "string" holds "12", yet GetInt gives the default 0 rather than 12.
    struct Case
    {
        const char* key;
        int intDefault;
        int expectedInt;
        float floatDefault;
        float expectedFloat;
        const char* expectedString;
    } cases[] = {
        {"int", 0, 3, 1.5f, 1.5f, "default"},
        {"float", 7, 7, 0.0f, 2.5f, "default"},
        {"string", 0, 0, 4.0f, 4.0f, "12"},
        {"absent", 9, 9, 8.0f, 8.0f, "default"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expectedInt, PlayerPrefs::GetInt(c.key, c.intDefault)) << c.key;
        EXPECT_EQ(c.expectedFloat, PlayerPrefs::GetFloat(c.key, c.floatDefault)) << c.key;
        EXPECT_EQ(c.expectedString, PlayerPrefs::GetString(c.key, "default")) << c.key;
    }
}

TEST_F(PlayerPrefsTest, DoublesReadAsFloatsAndForeignTypeCodesAreSkipped)
{
    // The double is written straight into the user defaults, not through PlayerPrefs. GetFloat
    // narrows 0.25 to 0.25f, while GetInt still returns its default of 1.
    UserDefaults::Standard().SetDouble("d", 0.25);
    EXPECT_EQ(0.25f, PlayerPrefs::GetFloat("d", 1.0f));
    EXPECT_EQ(1, PlayerPrefs::GetInt("d", 1));
}

TEST_F(PlayerPrefsTest, HasKeyAndDeleteKey)
{
    // An empty string and zeros count as present, so HasKey depends on the entry existing, not on
    // its value.
    PlayerPrefs::SetString("s", "");
    PlayerPrefs::SetInt("i", 0);
    PlayerPrefs::SetFloat("f", 0.0f);
    for (const char* key : {"s", "i", "f"})
    {
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
        PlayerPrefs::DeleteKey(key);
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    }
}

TEST_F(PlayerPrefsTest, BoolsAreExactLowerCaseYesAndNo)
{
    PlayerPrefs::SetBool("b", true);
    EXPECT_EQ("yes", PlayerPrefs::GetString("b"));
    EXPECT_TRUE(PlayerPrefs::GetBool("b", false));
    // Case matters: "YES" is not "yes", so the default false comes back.
    PlayerPrefs::SetString("b", "YES");
    EXPECT_FALSE(PlayerPrefs::GetBool("b", false));
    // An int entry is not a yes/no string, so GetBool returns the default true rather than reading
    // the 1.
    PlayerPrefs::SetInt("b", 1);
    EXPECT_TRUE(PlayerPrefs::GetBool("b", true));

    PlayerPrefs::InstallAsBoolSettingStore();
    // After installation, the core's bool settings are written as the same "yes" string that
    // PlayerPrefs reads.
    SetBoolSetting(kStatsDonePrefKey, true);
    EXPECT_EQ("yes", PlayerPrefs::GetString(kStatsDonePrefKey));
    EXPECT_TRUE(GetBoolSetting(kStatsDonePrefKey, false));
    SetBoolSettingStore(nullptr);
}

TEST_F(PlayerPrefsTest, StorageLivesUnderThePersistentDataFolderAndSurvivesARestart)
{
    char pattern[] = "/tmp/corvane-prefs-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the folder it
    // created.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const ApplicationFolderSettings saved = GetApplicationFolderSettings();
    ApplicationFolderSettings settings = saved;
    settings.documentsPath = std::string(pattern) + "/Documents";
    // Only the documents path changes. The expected storage path below is built from it, so it
    // serves as the persistent data folder.
    SetApplicationFolderSettings(settings);

    PlayerPrefs::InitializeStorage();
    const std::string path = PlayerPrefs::GetStorageFilePath();
    EXPECT_EQ(std::string(pattern) + "/Documents/Preferences/UserDefaults.prefs", path);
    EXPECT_EQ(path, UserDefaults::Standard().Path());
    PlayerPrefs::SetInt(kGraphicsQualityPrefKey, 4);
    PlayerPrefs::SetString("name@player", "Ada");
    PlayerPrefs::Sync();

    // What the next run of the application sees.
    UserDefaults nextRun(path);
    ASSERT_TRUE(nextRun.Load());
    UserDefaults::Value value;
    ASSERT_TRUE(nextRun.ValueForKey(kGraphicsQualityPrefKey, value));
    EXPECT_EQ(4, value.integer);
    ASSERT_TRUE(nextRun.ValueForKey("name_player", value));
    EXPECT_EQ("Ada", value.text);

    // Initialising again reloads from the file: values never synchronised are gone.
    PlayerPrefs::SetInt("unsaved", 1);
    // Reinitialising replaces the in-memory entries with the file's contents, so "unsaved" is gone
    // and the synchronised "name@player" stays.
    PlayerPrefs::InitializeStorage();
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
    EXPECT_EQ("Ada", PlayerPrefs::GetString("name@player"));

    UserDefaults::Standard().SetPath(std::string());
    SetApplicationFolderSettings(saved);
}
