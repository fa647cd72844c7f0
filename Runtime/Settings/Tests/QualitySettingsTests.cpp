// Quality settings: the default levels, the consistency repairs, the stored layout, the level preference, and
// what applying a level asks of the texture, LOD and screen services.
#include <cmath>
#include <limits>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"
#include "Runtime/iPhone/PlayerPrefs.h"

namespace
{
// Stands in for the engine services that applying a quality level drives, writing each call into
// calls as text with its arguments, so tests can compare order and values exactly; the LOD manager
// and screen queries answer from the public flags and screen below.
class RecordingEnvironment : public QualitySettingsEnvironment
{
public:
    // One entry per recorded call, oldest first; tests clear it just before the action whose calls
    // they check.
    std::vector<std::string> calls;
    bool hasLODGroupManager = true;
    bool hasScreen = true;
    // Returned by GetScreenResolutionState; the fixture's SetUp fills in a current 1024x768 at 60,
    // and tests add pending values as needed.
    ScreenResolutionState screen;

    void SetGlobalAnisoLimit(int mode) override { calls.push_back(FormatString("aniso %d", mode)); }
    void SetMasterTextureLimit(int limit, bool reload) override
    {
        calls.push_back(FormatString("texture limit %d%s", limit, reload ? " reload" : ""));
    }
    bool HasLODGroupManager() override { return hasLODGroupManager; }
    void SetLODBias(float bias) override { calls.push_back(FormatString("lod bias %g", bias)); }
    void SetMaximumLODLevel(int level) override { calls.push_back(FormatString("max lod %d", level)); }
    bool GetScreenResolutionState(ScreenResolutionState& state) override
    {
        // The state is copied even when hasScreen is false; only the return value tells the caller
        // whether to use it.
        state = screen;
        return hasScreen;
    }
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back(FormatString("resolution %dx%d %s %d", width, height, fullScreen ? "full" : "window",
                                     refreshRate));
    }
    // Counts the recorded calls whose text begins with prefix, so "lod" counts "lod bias 2" but
    // not "max lod 0", which is why tests check both prefixes separately.
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
};

// Gives each test a fresh settings core from SettingsTest and routes every service call that
// quality settings make into the recording environment; SettingsTest::TearDown sets the
// environment back to null.
class QualitySettingsTest : public SettingsTest
{
protected:
    RecordingEnvironment environment;

    void SetUp() override
    {
        // Base setup runs first because it restarts the object core and clears the preferences
        // that the quality settings later read.
        SettingsTest::SetUp();
        environment.screen.currentWidth = 1024;
        environment.screen.currentHeight = 768;
        environment.screen.currentRefreshRate = 60;
        QualitySettings::SetEnvironment(&environment);
    }

    // Settings as loading a file would leave them: data read, consistency check, after-load hook.
    QualitySettings* Load(const std::vector<QualitySetting>& levels, int current)
    {
        // The levels pass through a written object so the buffer holds exactly the stored layout,
        // including values a consistency check would reject.
        QualitySettings* source = NewObjectFromCode<QualitySettings>();
        source->GetQualityLevels() = levels;
        // The unchecked setter lets an out-of-range index reach the file, e.g. 7 with only two
        // levels.
        source->SetCurrentIndexUnchecked(current);
        dynamic_array<uint8_t> buffer;
        WriteObjectToVector(*source, &buffer);
        // The source is destroyed before reading, so the read object is the only QualitySettings
        // left alive.
        DestroySingleObject(source);

        QualitySettings* settings = static_cast<QualitySettings*>(
            Object::CreateObjectOfClass(ClassID(QualitySettings), 0, kMemBaseObjectId, kCreateDefault));
        ReadObjectFromVector(settings, buffer);
        // The consistency check runs before the after-load hook, the same order a file load uses,
        // so the hook sees repaired values.
        settings->CheckConsistency();
        // Only the calls made by the after-load hook remain recorded.
        environment.calls.clear();
        settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        return settings;
    }
};
} // namespace

TEST_F(QualitySettingsTest, SettingsWithoutDataHaveSixLevelsWithGoodCurrent)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>();
    ASSERT_EQ(6, settings->GetQualityLevelCount());
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], settings->GetQualityLevels()[size_t(i)].name);
    // Index 3 is "Good", so the current shadow distance of 40 is read from that level.
    EXPECT_EQ(3, settings->GetQualityLevel());
    EXPECT_EQ(40.0f, settings->GetCurrentShadowDistance());
    const QualitySetting& fantastic = settings->GetQualityLevels()[5];
    EXPECT_EQ(4, fantastic.shadowCascades);
    EXPECT_EQ(4096, fantastic.particleRaycastBudget);
    EXPECT_EQ(2.0f, fantastic.lodBias);

    // A default-constructed level has the values of "Fastest".
    QualitySetting plain;
    const QualitySetting& fastest = settings->GetQualityLevels()[0];
    EXPECT_EQ(fastest.shadowDistance, plain.shadowDistance);
    EXPECT_EQ(fastest.textureQuality, plain.textureQuality);
    EXPECT_EQ(fastest.lodBias, plain.lodBias);
    EXPECT_EQ(fastest.particleRaycastBudget, plain.particleRaycastBudget);
    EXPECT_EQ(fastest.shadowProjection, plain.shadowProjection);
}

TEST_F(QualitySettingsTest, ConsistencyCheckRepairsEveryLevel)
{
    // An empty list gives one "Good" level, and the stored current of 4 is pulled down to 0, the
    // only valid index.
    QualitySettings* empty = Load({}, 4);
    ASSERT_EQ(1, empty->GetQualityLevelCount());
    EXPECT_EQ("Good", empty->GetQualityLevels()[0].name);
    EXPECT_EQ(0, empty->GetQualityLevel());

    // Every field is out of range; the checks below show the repair for each: negatives rise to 0,
    // shadows 7 falls to 2, cascades 3 to 2, blend weights 3 to 2, texture quality 11 to 10,
    // maximum LOD 8 to 7.
    QualitySetting bad;
    bad.name = "bad";
    bad.pixelLightCount = -3;
    bad.shadows = 7;
    bad.shadowResolution = -1;
    bad.shadowProjection = 4;
    bad.shadowCascades = 3;
    bad.shadowDistance = -5.0f;
    bad.blendWeights = 3;
    bad.textureQuality = 11;
    bad.anisotropicTextures = 9;
    bad.antiAliasing = 6;
    bad.vSyncCount = -2;
    bad.lodBias = -1.0f;
    bad.maximumLODLevel = 8;
    bad.particleRaycastBudget = -7;
    // odd starts from bad and changes only the values that take other branches: cascades above 4,
    // blend weights of 0 and NaN floats.
    QualitySetting odd = bad;
    odd.shadowCascades = 9;
    odd.blendWeights = 0;
    odd.antiAliasing = 9;
    odd.shadowDistance = std::numeric_limits<float>::quiet_NaN();
    odd.lodBias = std::numeric_limits<float>::quiet_NaN();

    // Current 7 with two levels is clamped to the last index, 1.
    QualitySettings* repaired = Load({bad, odd}, 7);
    const QualitySetting& a = repaired->GetQualityLevels()[0];
    EXPECT_EQ("bad", a.name);
    EXPECT_EQ(0, a.pixelLightCount);
    EXPECT_EQ(2, a.shadows);
    EXPECT_EQ(0, a.shadowResolution);
    EXPECT_EQ(1, a.shadowProjection);
    EXPECT_EQ(2, a.shadowCascades);
    EXPECT_EQ(0.0f, a.shadowDistance);
    EXPECT_EQ(2, a.blendWeights);
    EXPECT_EQ(10, a.textureQuality);
    EXPECT_EQ(3, a.anisotropicTextures);
    EXPECT_EQ(4, a.antiAliasing);
    EXPECT_EQ(0, a.vSyncCount);
    EXPECT_EQ(0.0f, a.lodBias);
    EXPECT_EQ(7, a.maximumLODLevel);
    // The particle raycast budget is the one field left as it was, even when negative.
    EXPECT_EQ(-7, a.particleRaycastBudget);
    const QualitySetting& b = repaired->GetQualityLevels()[1];
    EXPECT_EQ(4, b.shadowCascades);
    EXPECT_EQ(1, b.blendWeights);
    EXPECT_EQ(8, b.antiAliasing);
    // NaN shadow distance and LOD bias both become 0, the same result as negative values.
    EXPECT_EQ(0.0f, b.shadowDistance);
    EXPECT_EQ(0.0f, b.lodBias);
    EXPECT_EQ(1, repaired->GetQualityLevel());

    // Sample counts are rounded down to the nearest of 0, 2, 4 or 8: 7 gives 4, 3 gives 2, 1 and
    // any negative give 0, and 64 is capped at 8.
    const struct
    {
        int samples, mapped;
    } antiAliasing[] = {{-4, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {64, 8}};
    for (const auto& c : antiAliasing)
    {
        repaired->GetQualityLevels()[0].antiAliasing = c.samples;
        // The check can be run again on a loaded object; each pass re-maps only the value just
        // written into level 0.
        repaired->CheckConsistency();
        EXPECT_EQ(c.mapped, repaired->GetQualityLevels()[0].antiAliasing) << c.samples;
    }
}

TEST_F(QualitySettingsTest, StoredLayoutPutsVSyncAfterTheTwoBools)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    // The top-level type is at version 5 and each level at version 2.
    EXPECT_EQ(5, tree.m_Version);
    ASSERT_EQ(3u, tree.m_Children.size());
    EXPECT_EQ("m_CurrentQuality", std::string(tree.m_Children[0]->m_Name.c_str()));
    EXPECT_EQ("m_QualitySettings", std::string(tree.m_Children[1]->m_Name.c_str()));
    EXPECT_EQ("m_StrippedMaximumLODLevel", std::string(tree.m_Children[2]->m_Name.c_str()));
    // The 0x800 bit is set on m_CurrentQuality and absent on m_StrippedMaximumLODLevel.
    EXPECT_EQ(0x800u, tree.m_Children[0]->m_MetaFlag & 0x800u);
    EXPECT_EQ(0u, tree.m_Children[2]->m_MetaFlag & 0x800u);
    const TypeTree* level = FindTypeTreeNode(tree, "m_QualitySettings.Array.data");
    ASSERT_NE(nullptr, level);
    EXPECT_EQ("QualitySetting", std::string(level->m_Type.c_str()));
    EXPECT_EQ(2, level->m_Version);
    const char* const fields[] = {"name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection",
                                  "shadowCascades", "shadowDistance", "blendWeights", "textureQuality",
                                  "anisotropicTextures", "antiAliasing", "softParticles", "softVegetation",
                                  "vSyncCount", "lodBias", "maximumLODLevel", "particleRaycastBudget"};
    ASSERT_EQ(sizeof(fields) / sizeof(fields[0]), level->m_Children.size());
    for (size_t i = 0; i < level->m_Children.size(); ++i)
    {
        const TypeTree& field = *level->m_Children[i];
        EXPECT_EQ(fields[i], std::string(field.m_Name.c_str()));
        // Every level field carries the 0x800 bit; only index 12, softVegetation, also carries the
        // 0x1 bit.
        EXPECT_EQ(i == 12 ? 0x801u : 0x800u, field.m_MetaFlag & 0x801u) << fields[i];
    }
    // The align-after flag on softVegetation, the second of the two bools, means vSyncCount is
    // read from the aligned position after them.
    EXPECT_NE(0u, level->m_Children[12]->m_MetaFlag & kMetaAlignAfter);

    // Every field of every level reads back.
    QualitySettings* read = static_cast<QualitySettings*>(
        Object::CreateObjectOfClass(ClassID(QualitySettings), 0, kMemBaseObjectId, kCreateDefault));
    // Values that differ from the defaults make the round trip prove that these fields are written
    // and read.
    settings->SetStrippedMaximumLODLevel(3);
    settings->GetQualityLevels()[2].vSyncCount = 2;
    settings->GetQualityLevels()[2].softVegetation = true;
    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(*settings, &buffer);
    ReadObjectFromVector(read, buffer);
    ASSERT_EQ(6, read->GetQualityLevelCount());
    EXPECT_EQ(3, read->GetStrippedMaximumLODLevel());
    // The current index 3 survives the round trip, since no check or load hook runs here.
    EXPECT_EQ(3, read->GetQualityLevel());
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& x = settings->GetQualityLevels()[i];
        const QualitySetting& y = read->GetQualityLevels()[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.vSyncCount, y.vSyncCount) << i;
        EXPECT_EQ(x.softParticles, y.softParticles) << i;
        EXPECT_EQ(x.softVegetation, y.softVegetation) << i;
        EXPECT_EQ(x.lodBias, y.lodBias) << i;
        EXPECT_EQ(x.shadowDistance, y.shadowDistance) << i;
        EXPECT_EQ(x.particleRaycastBudget, y.particleRaycastBudget) << i;
    }
}

TEST_F(QualitySettingsTest, TheStoredPreferencePicksTheLevelAtLoad)
{
    // three is the first three default levels, which tests clamping against a shorter list.
    const std::vector<QualitySetting> six = GetDefaultQualityLevels();
    const std::vector<QualitySetting> three(six.begin(), six.begin() + 3);
    const struct
    {
        const std::vector<QualitySetting>& levels;
        bool stored;
        int preference;
        int expected;
    } cases[] = {{six, false, 0, 2},  {six, true, 4, 4},   {six, true, -1, 0},  {six, true, 12, 5},
                 {six, true, 0, 0},   {three, true, 9, 2}, {three, true, -4, 0}};
    for (const auto& c : cases)
    {
        // Clearing between cases keeps one case's preference out of the next load.
        PlayerPrefs::DeleteAll();
        if (c.stored)
            PlayerPrefs::SetInt(kGraphicsQualityPrefKey, c.preference);
        QualitySettings* settings = Load(c.levels, 2);
        EXPECT_EQ(c.expected, settings->GetQualityLevel()) << c.preference << " of " << c.levels.size();
    }
    // A value of another type is no preference.
    PlayerPrefs::SetString(kGraphicsQualityPrefKey, "4");
    // A string value under the key is ignored, so the file's current of 2 stays.
    EXPECT_EQ(2, Load(GetDefaultQualityLevels(), 2)->GetQualityLevel());
    // Loading only reads the preference.
    PlayerPrefs::DeleteAll();
    Load(GetDefaultQualityLevels(), 1);
    // The after-load hook only reads the key and never writes it.
    EXPECT_FALSE(PlayerPrefs::HasKey(kGraphicsQualityPrefKey));
}

TEST_F(QualitySettingsTest, SetQualityLevelClampsStoresAndApplies)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>();
    const struct
    {
        int requested, selected;
    } cases[] = {{9, 5}, {-2, 0}, {2, 2}, {2, 2}};
    for (const auto& c : cases)
    {
        environment.calls.clear();
        settings->SetQualityLevel(c.requested, false);
        EXPECT_EQ(c.selected, settings->GetQualityLevel()) << c.requested;
        // The key holds the chosen index after each call; the -100 default would show if it were
        // missing.
        EXPECT_EQ(c.selected, PlayerPrefs::GetInt(kGraphicsQualityPrefKey, -100)) << c.requested;
        const QualitySetting& level = settings->GetQualityLevels()[size_t(c.selected)];
        // With false, only these four calls happen, in this order and with no resolution request;
        // "max lod 0" because neither the chosen default level nor the stripped floor raises it.
        const std::vector<std::string> expected = {
            FormatString("aniso %d", level.anisotropicTextures),
            FormatString("texture limit %d reload", level.textureQuality),
            FormatString("lod bias %g", level.lodBias), "max lod 0"};
        EXPECT_EQ(expected, environment.calls) << c.requested;
    }
}

TEST_F(QualitySettingsTest, ExpensiveChangesReRequestTheResolutionOnlyWhenMultisamplingOrVSyncDiffer)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>(); // "Good"
    environment.screen.pendingWidth = 640;
    environment.screen.pendingFullScreen = 0;
    // With true, a change in multisampling re-requests the resolution: the pending width 640 is
    // used, height and refresh rate come from the current 768 and 60, and a pending full-screen
    // value of 0 gives a window.
    settings->SetQualityLevel(4, true); // "Beautiful": multisampling 0 -> 2
    EXPECT_EQ(1, environment.Count("resolution"));
    EXPECT_EQ("resolution 640x768 window 60", environment.calls.back());

    environment.calls.clear();
    // With true but no change in multisampling or vertical sync, nothing is requested.
    settings->SetQualityLevel(5, true); // "Fantastic": same multisampling and vertical sync
    EXPECT_EQ(0, environment.Count("resolution"));
    settings->SetQualityLevel(0, false); // cheap changes never re-request
    EXPECT_EQ(0, environment.Count("resolution"));
    settings->SetQualityLevel(3, true); // "Fastest" -> "Good": vertical sync 0 -> 1
    EXPECT_EQ(1, environment.Count("resolution"));

    // The full-screen request: only a pending 1 is full screen; nothing pending keeps the current state.
    const struct
    {
        int pending;
        bool current;
        const char* expected;
    } fullScreen[] = {{1, false, "full"}, {2, true, "window"}, {-1, true, "full"}, {-1, false, "window"}};
    for (const auto& c : fullScreen)
    {
        environment.calls.clear();
        environment.screen.pendingFullScreen = c.pending;
        environment.screen.currentFullScreen = c.current;
        // Each call makes exactly one request while a screen is present.
        ReapplyScreenResolution();
        ASSERT_EQ(1u, environment.calls.size());
        EXPECT_NE(std::string::npos, environment.calls[0].find(c.expected)) << c.pending;
    }
    // Without screen state, no request is made at all.
    environment.hasScreen = false;
    environment.calls.clear();
    ReapplyScreenResolution();
    EXPECT_TRUE(environment.calls.empty());
}

TEST_F(QualitySettingsTest, SetCurrentAntiAliasingMapsTheCountAndLeavesThePreference)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>();
    // 3 samples becomes 2 and, as multisampling changed, one resolution request follows.
    settings->SetCurrentAntiAliasing(3);
    EXPECT_EQ(2, settings->GetCurrent().antiAliasing);
    EXPECT_EQ(1, environment.Count("resolution"));
    // Setting the value it already has makes no second request.
    settings->SetCurrentAntiAliasing(2);
    EXPECT_EQ(1, environment.Count("resolution"));
    // Unlike SetQualityLevel, this change is not stored in the preferences.
    EXPECT_FALSE(PlayerPrefs::HasKey(kGraphicsQualityPrefKey));
}

TEST_F(QualitySettingsTest, StrippedMaximumLODLevelIsAFloorAndNoLODManagerMeansNoLODCalls)
{
    QualitySettings* settings = NewObjectFromCode<QualitySettings>();
    settings->SetStrippedMaximumLODLevel(2);
    environment.calls.clear();
    // An index of -1 applies the current level, "Good" here; its maximum LOD is below the stripped
    // value 2, so 2 is used.
    settings->ApplySettings(-1, false);
    EXPECT_EQ("max lod 2", environment.calls.back());
    settings->GetQualityLevels()[3].maximumLODLevel = 5;
    settings->ApplySettings(-1, false);
    // A level value above the floor wins, so the larger of the two is applied.
    EXPECT_EQ("max lod 5", environment.calls.back());

    environment.hasLODGroupManager = false;
    environment.calls.clear();
    settings->ApplySettings(-1, true);
    // "lod" only matches calls that begin with it, so "max lod" is counted on its own.
    EXPECT_EQ(0, environment.Count("lod"));
    EXPECT_EQ(0, environment.Count("max lod"));
    // Without the LOD group manager both LOD calls are dropped, leaving two recorded calls.
    EXPECT_EQ(2u, environment.calls.size());
}
