// Build settings: level names and data files after loading, the stored layout with its reserved bytes, and the
// version number.
#include <cstring>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
class BuildSettingsTest : public SettingsTest
{
protected:
    // Sets the level list and runs the file-load awake, from which the level names and data file
    // names are derived.
    BuildSettings* Load(const std::vector<std::string>& levels)
    {
        BuildSettings* settings = NewObjectFromCode<BuildSettings>();
        settings->levels = levels;
        settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        return settings;
    }
};

// Copies into a std::vector so two buffers compare with EXPECT_EQ and print on failure.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}
} // namespace

// Level 0's data file is "mainData" and level n's is "level" n-1; the name drops the folder and
// only the last extension, so "Levels/boss.final.scene" gives "boss.final"; indices past the end
// and -1 both give empty strings.
TEST_F(BuildSettingsTest, LevelDataFilesAndNamesFollowTheLevelList)
{
    BuildSettings* settings =
        Load({"Assets/Scenes/Menu.scene", "Assets/Scenes/World 1.scene", "Levels/boss.final.scene"});
    const struct
    {
        int index;
        const char* fileName;
        const char* levelName;
    } cases[] = {
        {0, "mainData", "Menu"}, {1, "level0", "World 1"}, {2, "level1", "boss.final"}, {3, "", ""}, {-1, "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.fileName, settings->GetLevelFileName(c.index)) << c.index;
        EXPECT_EQ(c.levelName, settings->GetLevelName(c.index)) << c.index;
    }
    EXPECT_EQ(3, settings->GetLevelCount());
}

// The count never drops below 1: level 0 keeps its "mainData" file but has no name.
TEST_F(BuildSettingsTest, AnEmptyLevelListStillHasLevelZero)
{
    BuildSettings* settings = Load({});
    EXPECT_EQ(1, settings->GetLevelCount());
    EXPECT_EQ("mainData", settings->GetLevelFileName(0));
    EXPECT_EQ("", settings->GetLevelName(0));
    EXPECT_EQ("", settings->GetLevelFileName(1));
}

// "Level" and "level" both give 1, the first match, before "c/LEVEL.scene"; only ASCII letters
// fold, so "émile" misses "Émile"; names carry no extension, so "Start.scene" misses; the empty
// name matches nothing.
TEST_F(BuildSettingsTest, LevelIndexByNameFoldsAsciiCaseAndTakesTheFirstMatch)
{
    BuildSettings* settings = Load({"a/Start.scene", "b/Level.scene", "c/LEVEL.scene", "d/Émile.scene"});
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"start", 0}, {"Level", 1}, {"level", 1}, {"Émile", 3}, {"émile", -1}, {"Start.scene", -1},
                 {"", -1},     {"missing", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, settings->GetLevelIndexByName(c.name)) << c.name;
}

TEST_F(BuildSettingsTest, StoredLayoutKeepsTheReservedBytesInPlace)
{
    // Hand-built object data: levels, 14 flag bytes (with the reserved ones marked), padding, two strings, map.
    const uint8_t flags[14] = {1, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 1, 0, 0x17, 0, 1, 0};
    auto data = BuildObjectData([&](BinaryWriteTransfer& transfer) {
        std::vector<std::string> levels = {"x/One.scene", "Two"};
        transfer.Transfer(levels, "levels");
        // Each flag is its own one-byte field, in stored order; 0x11 to 0x17 mark the reserved
        // ones.
        for (uint8_t flag : flags)
        {
            uint8_t byte = flag;
            transfer.Transfer(byte, "flag");
        }
        // Pads after the 14 flag bytes so the strings start where the reader expects them.
        transfer.Align();
        std::string version = "4.3.4f1", token = "token";
        transfer.Transfer(version, "m_Version");
        transfer.Transfer(token, "m_AuthToken");
        std::map<int32_t, uint32_t> hashes = {{1, 0xDEADBEEFu}, {114, 7u}};
        transfer.Transfer(hashes, "runtimeClassHashes");
    });

    BuildSettings* settings = NewObjectFromCode<BuildSettings>();
    ReadObjectFromVector(settings, data);
    // Read, then awake as a loaded file, as a real load would do.
    settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    // Reading the reserved bytes must print nothing to the console.
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
    EXPECT_EQ((std::vector<std::string>{"x/One.scene", "Two"}), settings->levels);
    // The used flags map from the array as: flags[0] hasRenderTexture, flags[7] hasShadows,
    // flags[8] hasSoftShadows, flags[9] hasLocalLightShadows, flags[11] enableDynamicBatching,
    // flags[12] isDebugBuild, flags[13] usesOnMouseEvents; flags[1..6] and flags[10] are reserved.
    EXPECT_TRUE(settings->hasRenderTexture);
    EXPECT_FALSE(settings->hasShadows);
    EXPECT_TRUE(settings->hasSoftShadows);
    EXPECT_FALSE(settings->hasLocalLightShadows);
    EXPECT_FALSE(settings->enableDynamicBatching);
    EXPECT_TRUE(settings->isDebugBuild);
    EXPECT_FALSE(settings->usesOnMouseEvents);
    EXPECT_EQ("4.3.4f1", settings->m_Version);
    EXPECT_EQ(ParseNumericVersion("4.3.4f1"), settings->GetNumericVersion());
    EXPECT_EQ("token", settings->m_AuthToken);
    EXPECT_EQ((std::map<int32_t, uint32_t>{{1, 0xDEADBEEFu}, {114, 7u}}), settings->runtimeClassHashes);

    // Written back byte for byte, reserved bytes included.
    dynamic_array<uint8_t> written;
    WriteObjectToVector(*settings, &written);
    // Equal bytes prove the reserved values 0x11 to 0x17 and the padding are kept and written back
    // where they were read.
    EXPECT_EQ(Bytes(data), Bytes(written));
}

TEST_F(BuildSettingsTest, DefaultsAndTypeTree)
{
    BuildSettings* settings = NewObjectFromCode<BuildSettings>();
    EXPECT_EQ("1.6.0", settings->m_Version);
    EXPECT_EQ(ParseNumericVersion("1.6.0"), settings->GetNumericVersion());
    // Settings made without data have every flag set.
    for (bool flag : {settings->hasRenderTexture, settings->enableDynamicBatching, settings->hasShadows,
                      settings->hasSoftShadows, settings->hasLocalLightShadows, settings->isDebugBuild,
                      settings->usesOnMouseEvents})
        EXPECT_TRUE(flag);

    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(2, tree.m_Version);
    std::vector<std::string> names;
    for (const TypeTree* child : tree.m_Children)
        names.push_back(child->m_Name.c_str());
    // 18 children: levels, the 14 flag bytes, m_Version, m_AuthToken and runtimeClassHashes; the
    // indices below pick the named flags among the bytes.
    ASSERT_EQ(18u, names.size());
    EXPECT_EQ("levels", names[0]);
    EXPECT_EQ("hasRenderTexture", names[1]);
    EXPECT_EQ("hasShadows", names[8]);
    EXPECT_EQ("enableDynamicBatching", names[12]);
    EXPECT_EQ("usesOnMouseEvents", names[14]);
    EXPECT_EQ("m_Version", names[15]);
    EXPECT_EQ("m_AuthToken", names[16]);
    EXPECT_EQ("runtimeClassHashes", names[17]);
    // The map is stored as an array of pairs whose second member has the type of the uint32_t
    // values.
    const TypeTree* pair = FindTypeTreeNode(tree, "runtimeClassHashes.Array.data");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ("pair", std::string(pair->m_Type.c_str()));
    EXPECT_EQ("unsigned int", std::string(pair->m_Children[1]->m_Type.c_str()));
}

TEST_F(BuildSettingsTest, ContextAccess)
{
    // Before the settings are put in the context the pointer is null and the count is 0, not the 1
    // that an empty level list gives.
    EXPECT_EQ(nullptr, GetBuildSettingsPtr());
    EXPECT_EQ(0, GetLevelCount());
    BuildSettings* settings = Load({"a", "b"});
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    EXPECT_EQ(settings, GetBuildSettingsPtr());
    EXPECT_EQ(2, GetLevelCount());
}
