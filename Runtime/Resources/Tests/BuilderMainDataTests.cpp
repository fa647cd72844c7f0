// A "mainData" made by the data builder from a description: its global managers load in preload order, the tag
// manager fills the tag tables and the resource table finds its assets.
#include <gtest/gtest.h>

#include "Runtime/Files/File.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameManagers/Tests/ManagerFileTest.h"
#include "Runtime/GameManagers/Tests/ManagerStandIns.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

using namespace managertest;

namespace
{
// The resource manager comes first and the managers are not listed in preload order, so awake
// order cannot simply follow file order. Two entries share the lower-case path "prefabs/boss".
// Each "second" names an object by its "name", and bossShadow's m_Ref points at boss.
const char* const kMainData = R"({
  "objects": [
    {"class": "ResourceManager", "fields": {"m_Container": [
      {"first": "prefabs/boss", "second": "boss"},
      {"first": "prefabs/boss", "second": "bossShadow"},
      {"first": "ui/button", "second": "button"}
    ]}},
    {"class": "QualitySettings", "fields": {"m_Setting": 5}},
    {"class": "TagManager", "fields": {"tags": ["Enemy", "Pickup", ""], "User Layer 8": "Enemies"}},
    {"class": "TimeManager"},
    {"class": "BuildSettings", "fields": {"m_Setting": 3}},
    {"class": "GraphicsSettings", "fields": {"m_Setting": 4}},
    {"class": "InputManager", "fields": {"m_Setting": 2}},
    {"class": "PlayerSettings", "fields": {"m_Setting": 1}},
    {"class": "PersistTestAsset", "name": "boss", "fields": {"m_Name": "Boss", "m_Value": 7}},
    {"class": "PersistTestAsset", "name": "bossShadow", "fields": {"m_Name": "Shadow", "m_Ref": "boss"}},
    {"class": "PersistTestAsset", "name": "button", "fields": {"m_Name": "Button"}}
  ]
})";

class BuilderMainDataTest : public ManagerFileTest
{
protected:
    // Adds the ResourceManager class to the ones the manager-file fixture already registers.
    void RegisterMoreManagerClasses() override { ResourceManager::RegisterClass(); }
};
} // namespace

TEST_F(BuilderMainDataTest, BuiltMainDataLoadsItsManagersInOrder)
{
    dynamic_array<uint8_t> image;
    // The description is built into a serialized-file image and written to the test folder as
    // "mainData".
    ASSERT_TRUE(BuildSerializedFileFromText(kMainData, "mainData.json", image));
    ASSERT_TRUE(WriteBytesToFile(image.data(), image.size(), Path("mainData")));
    // Building read a tag manager: start from empty tables as a player does.
    CleanupTagManagerTables();
    AwakeLog().clear();
    ConsoleCapture::Clear();

    std::string error;
    // The preload pass must awake exactly PlayerSettings, InputManager, BuildSettings,
    // GraphicsSettings and QualitySettings, in that order, each loaded from the file.
    PreloadGlobalManagers(error, "mainData");
    ASSERT_EQ("", error);
    const std::vector<std::pair<int, int>> preloaded = {
        {ClassID(PlayerSettings), kAwakeLoadedFromFile}, {ClassID(InputManager), kAwakeLoadedFromFile},
        {ClassID(BuildSettings), kAwakeLoadedFromFile},  {ClassID(GraphicsSettings), kAwakeLoadedFromFile},
        {ClassID(QualitySettings), kAwakeLoadedFromFile}};
    EXPECT_EQ(preloaded, AwakeLog());
    for (int i = 0; i < ManagerContext::kPreloadManagerCount; ++i)
    {
        const PlayerSettings* manager =
            static_cast<const PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPreloadOrder[i]));
        ASSERT_NE(nullptr, manager);
        // m_Setting of every stand-in names its place in the preload order plus one.
        EXPECT_EQ(i + 1, manager->m_Setting);
    }
    EXPECT_EQ(-1, StringToTag("Enemy")); // the tag manager is not among the first five

    // The second pass loads the remaining managers, including the tag manager and the resource
    // manager.
    PlayerLoadGlobalManagers(error, "mainData");
    ASSERT_EQ("", error);
    EXPECT_EQ(0, ConsoleCapture::Count("Loading manager failed"));
    // "Pickup", the second listed tag, maps to 20001. The layer name comes from the "User Layer 8"
    // field, and the built-in name of layer 2 survives loading.
    EXPECT_EQ(20001, StringToTag("Pickup"));
    EXPECT_EQ(8, StringToLayer("Enemies"));
    EXPECT_EQ("Ignore Raycast", LayerToString(2));

    ResourceManager* resources = GetResourceManager();
    ASSERT_NE(nullptr, resources);
    std::vector<Object*> found;
    // The mixed-case request is lowered to "prefabs/boss". Both entries return in file order, and
    // the shadow's reference resolves to the very boss object returned first.
    resources->LoadResources("Prefabs/Boss", ClassID(PersistTestAsset), found);
    ASSERT_EQ(2u, found.size());
    EXPECT_STREQ("Boss", found[0]->GetName());
    EXPECT_EQ(7, static_cast<PersistTestAsset*>(found[0])->m_Value);
    EXPECT_STREQ("Shadow", found[1]->GetName());
    EXPECT_EQ(found[0], static_cast<PersistTestAsset*>(found[1])->m_Ref.Dereference());
    found.clear();
    // "UI" is lowered to "ui", which takes "ui/button" as a child. With -1 there is no class
    // filter.
    resources->LoadAllResourcesInFolder("UI", -1, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_STREQ("Button", found[0]->GetName());
    // The whole build-and-load sequence must print nothing to the console.
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Messages()[0].text;
}
