// The settings managers and the input manager through the data builder: descriptions built into serialized
// files, the files read back into the engine's objects, and dumps that build back to the same bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/SettingsClasses.h"
#include "Runtime/Testing/BuilderRoundTrip.h"
#include "Runtime/iPhone/PlayerPrefs.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilderJSON.h"

namespace
{
// Builds and reads the settings managers through the data builder; the base is given the file name
// that images are built under.
class SettingsBuilder : public BuilderRoundTripTest
{
protected:
    SettingsBuilder() : BuilderRoundTripTest("settings.assets", 900000) {}

    // Runs once for the suite, so registration happens one time before any test's builder starts.
    static void SetUpTestSuite()
    {
        // The areas register their classes before the builder initialises the registry, as the player does.
        RegisterSettingsClasses();
        RegisterInputClasses();
        RegisterDataBuilderClasses();
    }

    void SetUp() override
    {
        BuilderRoundTripTest::SetUp();
        // Clearing preferences keeps a stored quality level from one test from changing what
        // another test's load selects.
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override
    {
        // Objects read back in the test are destroyed before the base tears down the builder.
        DestroyReadObjects();
        PlayerPrefs::DeleteAll();
        BuilderRoundTripTest::TearDown();
    }

    // Array elements are given whole in descriptions: an element of the class's default dump with some fields
    // changed.
    OrderedJSON DefaultElement(const std::string& className, const char* arrayField, const OrderedJSON& changes)
    {
        OrderedJSON defaults;
        BuildAndCheck(className, OrderedJSON::object(), &defaults);
        OrderedJSON element = defaults[arrayField][0];
        for (auto it = changes.begin(); it != changes.end(); ++it)
            element[it.key()] = it.value();
        return element;
    }
};
} // namespace

TEST_F(SettingsBuilder, ManagersMadeWithoutDataRoundTrip)
{
    // Each manager is built from an empty description, so only defaults are written, and the dump
    // must still be an object.
    for (const char* className : {"InputManager", "BuildSettings", "PlayerSettings", "QualitySettings"})
    {
        OrderedJSON fields;
        BuildAndCheck(className, OrderedJSON::object(), &fields);
        EXPECT_TRUE(fields.is_object()) << className;
    }
    OrderedJSON input;
    BuildAndCheck("InputManager", OrderedJSON::object(), &input);
    // The default input manager has 15 axes; axis 2 has a primary and an alternate button but no
    // negative button.
    ASSERT_EQ(15u, input["m_Axes"].size());
    EXPECT_EQ("left ctrl", input["m_Axes"][2]["positiveButton"]);
    EXPECT_EQ("mouse 0", input["m_Axes"][2]["altPositiveButton"]);
    EXPECT_EQ("", input["m_Axes"][2]["negativeButton"]);
    OrderedJSON quality;
    BuildAndCheck("QualitySettings", OrderedJSON::object(), &quality);
    EXPECT_EQ(3, quality["m_CurrentQuality"]);
    ASSERT_EQ(6u, quality["m_QualitySettings"].size());
    EXPECT_EQ("Fantastic", quality["m_QualitySettings"][5]["name"]);
    // None of the builds above may have written to the console; FirstMessage shows the first line
    // if one did.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << FirstMessage();
}

TEST_F(SettingsBuilder, InputAxesWithKeyNames)
{
    // "no such key" is deliberately outside the key name table; every other field given is checked
    // after reading back.
    OrderedJSON axis = DefaultElement("InputManager", "m_Axes", {{"m_Name", "Throttle"},         {"descriptiveName", "faster"},
                        {"positiveButton", "joystick 2 button 4"}, {"negativeButton", "page down"},
                        {"altPositiveButton", "w"},     {"altNegativeButton", "no such key"},
                        {"gravity", 2.5},               {"sensitivity", 4},
                        {"snap", true},                 {"invert", true},
                        {"type", 0},                    {"joyNum", 2}});
    OrderedJSON fields = {{"m_Axes", {axis}}};
    OrderedJSON dumped;
    dynamic_array<uint8_t> image = BuildAndCheck("InputManager", fields, &dumped);
    // A name that is not in the table reads as no key and is written back empty.
    EXPECT_EQ("", dumped["m_Axes"][0]["altNegativeButton"]);
    EXPECT_EQ("joystick 2 button 4", dumped["m_Axes"][0]["positiveButton"]);

    InputManager* input = ReadBack<InputManager>(image);
    ASSERT_NE(nullptr, input);
    ASSERT_EQ(1u, input->GetAxes().size());
    const InputAxis& read = input->GetAxes()[0];
    EXPECT_EQ("Throttle", read.m_Name);
    EXPECT_EQ("faster", read.descriptiveName);
    EXPECT_EQ(StringToKey("joystick 2 button 4"), read.positiveButton);
    EXPECT_EQ(StringToKey("page down"), read.negativeButton);
    EXPECT_EQ(StringToKey("w"), read.altPositiveButton);
    // The unknown name reads back as key 0.
    EXPECT_EQ(0, read.altNegativeButton);
    EXPECT_EQ(2.5f, read.gravity);
    EXPECT_EQ(0.001f, read.dead); // taken over from the default axis
    EXPECT_EQ(4.0f, read.sensitivity);
    EXPECT_TRUE(read.snap);
    EXPECT_TRUE(read.invert);
    EXPECT_EQ(2, read.joyNum);

    // The loaded axis works: the numbered joystick's button drives it (inverted).
    input->SetKeyState(StringToKey("joystick 2 button 4"), true);
    input->ProcessInput(0.1f);
    EXPECT_NEAR(-0.4f, input->GetAxis("Throttle"), 1e-6f);
}

TEST_F(SettingsBuilder, BuildSettingsLevelsHashesAndVersion)
{
    // A hash above the signed 32-bit range checks that runtimeClassHashes keeps the full unsigned
    // value.
    OrderedJSON fields = {{"levels", {"Assets/Menu.scene", "Assets/Game.scene"}},
                          {"hasShadows", false},
                          {"isDebugBuild", false},
                          {"m_Version", "4.3.4f1"},
                          {"m_AuthToken", "abc"},
                          {"runtimeClassHashes", {{{"first", 114}, {"second", 4000000000u}}}}};
    dynamic_array<uint8_t> image = BuildAndCheck("BuildSettings", fields);
    BuildSettings* settings = ReadBack<BuildSettings>(image);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(2, settings->GetLevelCount());
    EXPECT_EQ("level0", settings->GetLevelFileName(1));
    // Looking up the lower-case name "game" finds the second scene, Assets/Game.scene.
    EXPECT_EQ(1, settings->GetLevelIndexByName("game"));
    EXPECT_FALSE(settings->hasShadows);
    EXPECT_FALSE(settings->isDebugBuild);
    // hasSoftShadows is not in the description, so it keeps its default.
    EXPECT_TRUE(settings->hasSoftShadows);
    EXPECT_EQ(ParseNumericVersion("4.3.4f1"), settings->GetNumericVersion());
    EXPECT_EQ("abc", settings->m_AuthToken);
    EXPECT_EQ(4000000000u, settings->runtimeClassHashes[114]);
}

TEST_F(SettingsBuilder, PlayerSettingsFieldsAndTheTargetResolutionUpgrade)
{
    // targetResolution 1 is given to exercise the upgrade, m_RenderingPath 5 to exercise clamping,
    // and only the 16:9 ratio so the other ratios keep their defaults.
    OrderedJSON fields = {{"targetResolution", 1},
                          {"companyName", "Maker"},
                          {"cursorHotspot", {{"x", 4}, {"y", 8}}},
                          {"m_RenderingPath", 5},
                          {"Override IPod Music", true},
                          {"wiiLoadingScreenBackground", {{"r", 0.5}, {"g", 0}, {"b", 0}, {"a", 1}}},
                          {"m_SupportedAspectRatios", {{"16:9", false}}},
                          {"iPhoneBundleIdentifier", "org.example.game"}};
    OrderedJSON dumped;
    dynamic_array<uint8_t> image = BuildAndCheck("PlayerSettings", fields, &dumped);
    // The file holds what writing the settings gives: the upgraded value.
    EXPECT_EQ(6, dumped["targetResolution"]);
    // Ratios left out of the description are written with their default true.
    EXPECT_EQ(true, dumped["m_SupportedAspectRatios"]["Others"]);

    PlayerSettings* settings = ReadBack<PlayerSettings>(image);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(6, settings->targetResolution);
    EXPECT_EQ("Maker", settings->companyName);
    EXPECT_EQ(Vector2f(4, 8), settings->cursorHotspot);
    EXPECT_EQ(2, settings->m_RenderingPath); // clamped by the consistency check
    // The field given as "Override IPod Music" is read into overrideIPodMusic.
    EXPECT_TRUE(settings->overrideIPodMusic);
    EXPECT_EQ(0.5f, settings->wiiLoadingScreenBackground.r);
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ("org.example.game", settings->iPhoneBundleIdentifier);
}

TEST_F(SettingsBuilder, QualityLevelsAndTheStoredLevel)
{
    // shadowCascades 3 is not a valid count; reading back repairs it to 2.
    OrderedJSON fast = DefaultElement("QualitySettings", "m_QualitySettings",
                                      {{"name", "Low"}, {"antiAliasing", 0}, {"vSyncCount", 0}, {"shadowCascades", 3}});
    OrderedJSON high = DefaultElement("QualitySettings", "m_QualitySettings",
                                      {{"name", "High"}, {"antiAliasing", 4}, {"vSyncCount", 2},
                                       {"softVegetation", true}, {"lodBias", 1.25}});
    OrderedJSON fields = {{"m_CurrentQuality", 1}, {"m_QualitySettings", {fast, high}},
                          {"m_StrippedMaximumLODLevel", 1}};
    dynamic_array<uint8_t> image = BuildAndCheck("QualitySettings", fields);

    QualitySettings* settings = ReadBack<QualitySettings>(image);
    ASSERT_NE(nullptr, settings);
    ASSERT_EQ(2, settings->GetQualityLevelCount());
    EXPECT_EQ(1, settings->GetQualityLevel());
    EXPECT_EQ("High", settings->GetCurrent().name);
    EXPECT_EQ(2, settings->GetCurrent().vSyncCount);
    EXPECT_TRUE(settings->GetCurrent().softVegetation);
    EXPECT_EQ(1.25f, settings->GetCurrent().lodBias);
    EXPECT_EQ(2, settings->GetQualityLevels()[0].shadowCascades);
    EXPECT_EQ(1, settings->GetStrippedMaximumLODLevel());

    // A stored level overrides the file's at load.
    PlayerPrefs::SetInt(kGraphicsQualityPrefKey, 0);
    settings = ReadBack<QualitySettings>(image);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(0, settings->GetQualityLevel());
}
