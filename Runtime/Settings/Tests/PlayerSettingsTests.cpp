// Player settings: defaults, the stored field order and alignment, the targetResolution upgrade, the consistency
// clamps, auto-rotation flags, the colour-space query, field renames and the default cursor.
#include <set>

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/SerializationRegistries.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Settings/CursorManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

namespace
{
// What the installed device query reports; every SetUp resets it to false.
bool gDeviceExists = false;
bool DeviceQuery()
{
    return gDeviceExists;
}

class PlayerSettingsTest : public SettingsTest
{
protected:
    // Installs the query so the settings see no graphics device unless a test sets gDeviceExists.
    void SetUp() override
    {
        SettingsTest::SetUp();
        gDeviceExists = false;
        PlayerSettings::SetGraphicsDeviceQuery(&DeviceQuery);
    }
    // Removes the query and turns linear colour space support back off, so no test leaves either
    // behind for the next.
    void TearDown() override
    {
        PlayerSettings::SetGraphicsDeviceQuery(nullptr);
        SetLinearColorSpaceSupported(false);
        SettingsTest::TearDown();
    }

    // Writes the settings and reads them into a fresh object, as loading a written file would.
    PlayerSettings* ReadBack(PlayerSettings& written)
    {
        // The written bytes become the only link between the two objects, so a field missing from
        // the transfer reads back as its default.
        dynamic_array<uint8_t> buffer;
        WriteObjectToVector(written, &buffer);
        PlayerSettings* read = NewObjectFromCode<PlayerSettings>();
        ReadObjectFromVector(read, buffer);
        return read;
    }
};
} // namespace

TEST_F(PlayerSettingsTest, DefaultsOfSettingsMadeWithoutData)
{
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    EXPECT_EQ("com.Company.ProductName", settings->iPhoneBundleIdentifier);
    EXPECT_EQ(1024, settings->defaultScreenWidth);
    EXPECT_EQ(768, settings->defaultScreenHeight);
    EXPECT_EQ(0, settings->defaultScreenOrientation);
    EXPECT_EQ(2, settings->targetDevice);
    EXPECT_EQ(60, settings->accelerometerFrequency);
    // Every one of the four orientations allows auto-rotation by default, and every aspect ratio
    // is supported.
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_TRUE(settings->GetAutoRotationAllowed(orientation)) << orientation;
    const AspectRatios& ratios = settings->m_SupportedAspectRatios;
    EXPECT_TRUE(ratios.ratio4x3 && ratios.ratio5x4 && ratios.ratio16x10 && ratios.ratio16x9 && ratios.others);
    EXPECT_EQ(1, settings->GetMobileRenderingPath());
    EXPECT_EQ(-1, settings->wiiHio2Usage);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), settings->wiiLoadingScreenBackground);
    EXPECT_TRUE(settings->enableHWStatistics);
    EXPECT_FALSE(settings->runInBackground);
}

TEST_F(PlayerSettingsTest, FieldsAreStoredInTheirOrderWithTheirAlignment)
{
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(2, tree.m_Version);
    const char* const expected[] = {
        "AndroidProfiler", "defaultScreenOrientation", "targetDevice", "targetGlesGraphics", "targetResolution",
        "accelerometerFrequency", "companyName", "productName", "defaultCursor", "cursorHotspot",
        "defaultScreenWidth", "defaultScreenHeight", "defaultScreenWidthWeb", "defaultScreenHeightWeb",
        "m_RenderingPath", "m_MobileRenderingPath", "m_ActiveColorSpace", "m_MTRendering", "m_MobileMTRendering",
        "m_UseDX11", "iosShowActivityIndicatorOnLoading", "androidShowActivityIndicatorOnLoading",
        "displayResolutionDialog", "allowedAutorotateToPortrait", "allowedAutorotateToPortraitUpsideDown",
        "allowedAutorotateToLandscapeRight", "allowedAutorotateToLandscapeLeft", "useOSAutorotation",
        "use32BitDisplayBuffer", "use24BitDepthBuffer", "defaultIsFullScreen", "defaultIsNativeResolution",
        "runInBackground", "captureSingleScreen", "Override IPod Music", "Prepare IOS For Recording",
        "enableHWStatistics", "usePlayerLog", "stripPhysics", "forceSingleInstance", "resizableWindow",
        "reservedFlag", "gpuSkinning", "xboxPIXTextureCapture", "xboxEnableAvatar", "xboxEnableKinect",
        "xboxEnableKinectAutoTracking", "xboxEnableFitness", "macFullscreenMode", "xboxSpeechDB",
        "xboxEnableHeadOrientation", "xboxEnableGuest", "wiiHio2Usage", "wiiLoadingScreenRectPlacement",
        "wiiLoadingScreenBackground", "wiiLoadingScreenPeriod", "wiiLoadingScreenFileName", "wiiLoadingScreenRect",
        "m_SupportedAspectRatios", "iPhoneBundleIdentifier", "metroEnableIndependentInputSource",
        "metroEnableLowLatencyPresentationAPI"};
    // Sizes must match before expected[i] is indexed below.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), tree.m_Children.size());
    // Strings and the aspect-ratio record pad inside their own nodes.
    const std::set<std::string> alignedAfter = {"AndroidProfiler",     "accelerometerFrequency", "m_UseDX11",
                                                "use24BitDepthBuffer", "xboxEnableFitness",      "xboxEnableGuest",
                                                "metroEnableLowLatencyPresentationAPI"};
    // Fields must come in exactly the listed order, and a field carries the align-after flag
    // exactly when it is in alignedAfter.
    for (size_t i = 0; i < tree.m_Children.size(); ++i)
    {
        const TypeTree& field = *tree.m_Children[i];
        EXPECT_EQ(expected[i], std::string(field.m_Name.c_str())) << i;
        EXPECT_EQ(alignedAfter.count(expected[i]) != 0, (field.m_MetaFlag & kMetaAlignAfter) != 0) << expected[i];
    }
    // Flags are compared masked with 0x200001, so only those two bits count: the colour's r
    // component expects both, its record only 0x200000, and the cursor reference's file ID only
    // 0x1.
    const struct
    {
        const char* path;
        const char* type;
        uint32_t metaFlags;
    } nodes[] = {
        {"defaultCursor", "PPtr<Texture2D>", 0},
        {"defaultCursor.m_FileID", "int", 0x1},
        {"cursorHotspot", "Vector2f", 0x200000},
        {"xboxSpeechDB", "unsigned int", 0},
        {"wiiLoadingScreenBackground", "ColorRGBA", 0x200000},
        {"wiiLoadingScreenBackground.r", "float", 0x200001},
        {"wiiLoadingScreenRect", "Rectf", 0},
        {"m_SupportedAspectRatios", "AspectRatios", 0},
        {"m_SupportedAspectRatios.16:10", "bool", 0},
        {"m_SupportedAspectRatios.Others", "bool", 0},
    };
    // The record's last bool, Others, carries the padding inside the aspect-ratio node.
    EXPECT_NE(0u, FindTypeTreeNode(tree, "m_SupportedAspectRatios.Others")->m_MetaFlag & kMetaAlignAfter);
    for (const auto& n : nodes)
    {
        const TypeTree* node = FindTypeTreeNode(tree, n.path);
        ASSERT_NE(nullptr, node) << n.path;
        EXPECT_EQ(n.type, std::string(node->m_Type.c_str())) << n.path;
        EXPECT_EQ(n.metaFlags, node->m_MetaFlag & 0x200001u) << n.path;
    }
    // The rectangle is stored with its own type version 2.
    EXPECT_EQ(2, FindTypeTreeNode(tree, "wiiLoadingScreenRect")->m_Version);
}

TEST_F(PlayerSettingsTest, EveryFieldReadsBack)
{
    // Each value set here differs from its default, so reading it back shows the field really
    // travels through the stream.
    PlayerSettings* written = NewObjectFromCode<PlayerSettings>();
    written->AndroidProfiler = true;
    written->companyName = "Maker";
    written->productName = "Game";
    written->cursorHotspot = Vector2f(3.0f, 4.5f);
    written->defaultScreenWidthWeb = 800;
    written->m_ActiveColorSpace = 1;
    written->m_UseDX11 = true;
    written->allowedAutorotateToLandscapeLeft = false;
    written->prepareIOSForRecording = true;
    written->m_ReservedFlag = true;
    written->gpuSkinning = true;
    written->xboxSpeechDB = 0xFFFFFFFFu;
    written->wiiLoadingScreenBackground = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.0f);
    written->wiiLoadingScreenFileName = "splash";
    written->wiiLoadingScreenRect = Rectf(1, 2, 3, 4);
    written->m_SupportedAspectRatios.ratio16x10 = false;
    written->iPhoneBundleIdentifier = "org.example.game";
    written->metroEnableLowLatencyPresentationAPI = true;

    PlayerSettings* read = ReadBack(*written);
    EXPECT_TRUE(read->AndroidProfiler);
    EXPECT_EQ("Maker", read->companyName);
    EXPECT_EQ("Game", read->productName);
    EXPECT_EQ(Vector2f(3.0f, 4.5f), read->cursorHotspot);
    EXPECT_EQ(800, read->defaultScreenWidthWeb);
    EXPECT_EQ(1, read->m_ActiveColorSpace);
    EXPECT_TRUE(read->m_UseDX11);
    EXPECT_FALSE(read->allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(read->prepareIOSForRecording);
    EXPECT_TRUE(read->m_ReservedFlag);
    EXPECT_TRUE(read->gpuSkinning);
    EXPECT_EQ(0xFFFFFFFFu, read->xboxSpeechDB);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 0.0f), read->wiiLoadingScreenBackground);
    EXPECT_EQ("splash", read->wiiLoadingScreenFileName);
    EXPECT_EQ(Rectf(1, 2, 3, 4), read->wiiLoadingScreenRect);
    EXPECT_FALSE(read->m_SupportedAspectRatios.ratio16x10);
    // Others was not changed and stays at its default true, as does the untouched metro flag at
    // false.
    EXPECT_TRUE(read->m_SupportedAspectRatios.others);
    EXPECT_EQ("org.example.game", read->iPhoneBundleIdentifier);
    EXPECT_TRUE(read->metroEnableLowLatencyPresentationAPI);
    EXPECT_FALSE(read->metroEnableIndependentInputSource);
    // Reading a complete stream prints nothing to the console.
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
}

TEST_F(PlayerSettingsTest, TargetResolutionOneAndTwoAreUpgradedByEveryTransfer)
{
    const struct
    {
        int stored;
        int inMemory;
    } cases[] = {{0, 0}, {1, 6}, {2, 0}, {3, 3}, {6, 6}, {-1, -1}};
    for (const auto& c : cases)
    {
        PlayerSettings* written = NewObjectFromCode<PlayerSettings>();
        written->targetResolution = c.stored;
        PlayerSettings* read = ReadBack(*written);
        EXPECT_EQ(c.inMemory, read->targetResolution) << c.stored;
        // Writing upgrades the writer's own value too.
        EXPECT_EQ(c.inMemory, written->targetResolution) << c.stored;
    }
}

TEST_F(PlayerSettingsTest, ConsistencyCheckClampsRenderingPathAndColorSpace)
{
    const struct
    {
        int renderingPath, colorSpace;
        int expectedPath, expectedColorSpace;
    } cases[] = {{5, 3, 2, 1}, {-1, -1, 0, 0}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
        settings->m_RenderingPath = c.renderingPath;
        settings->m_ActiveColorSpace = c.colorSpace;
        // The mobile rendering path is out of range on purpose, to show the check leaves it alone.
        settings->m_MobileRenderingPath = 7; // not clamped
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedPath, settings->m_RenderingPath);
        EXPECT_EQ(c.expectedColorSpace, settings->m_ActiveColorSpace);
        EXPECT_EQ(7, settings->m_MobileRenderingPath);
    }
}

TEST_F(PlayerSettingsTest, AutoRotationOutsideTheFourOrientationsIsReported)
{
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = false;
    // Indices 0 to 3 read the portrait, upside-down, landscape-right and landscape-left flags in
    // that order.
    EXPECT_TRUE(settings->GetAutoRotationAllowed(0));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(1));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(2));
    EXPECT_TRUE(settings->GetAutoRotationAllowed(3));
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
    for (int orientation : {4, -1})
    {
        // Cleared so that only this call's message is counted.
        ConsoleCapture::Clear();
        // Indices outside 0..3 give false and print one message containing "orientation out of
        // range".
        EXPECT_FALSE(settings->GetAutoRotationAllowed(orientation));
        ASSERT_EQ(1u, ConsoleCapture::Lines().size());
        EXPECT_NE(std::string::npos, ConsoleCapture::Lines()[0].find("orientation out of range"))
            << ConsoleCapture::Lines()[0];
    }
}

TEST_F(PlayerSettingsTest, ColorSpaceFollowsTheSettingsAndTheDevice)
{
    // With no player settings in the context the active colour space is -1.
    EXPECT_EQ(-1, GetActiveColorSpace());
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    settings->m_ActiveColorSpace = 1;
    // Linear (1) is wanted, but the query gives 0 until linear colour space is supported; once it
    // is, both give 1.
    EXPECT_EQ(0, settings->GetDesiredColorSpace());
    EXPECT_EQ(0, GetActiveColorSpace());
    SetLinearColorSpaceSupported(true);
    EXPECT_EQ(1, settings->GetDesiredColorSpace());
    EXPECT_EQ(1, GetActiveColorSpace());
    DestroySingleObject(settings);
    // Once the settings object is destroyed the active colour space is -1 again.
    EXPECT_EQ(-1, GetActiveColorSpace());
}

TEST_F(PlayerSettingsTest, OldWebScreenFieldNamesAreRegisteredAsRenames)
{
    // Initializing the class registers each old web screen field name as the only rename of its
    // new field.
    PlayerSettings::InitializeClass();
    EXPECT_EQ(std::set<std::string>{"defaultWebScreenWidth"},
              GetSerializedFieldRenames("PlayerSettings", "defaultScreenWidthWeb"));
    EXPECT_EQ(std::set<std::string>{"defaultWebScreenHeight"},
              GetSerializedFieldRenames("PlayerSettings", "defaultScreenHeightWeb"));
}

TEST_F(PlayerSettingsTest, DefaultCursorReachesTheCursorRecordOnlyWhenItResolves)
{
    TestTexture2D* texture = NewObjectFromCode<TestTexture2D>();
    PlayerSettings* other = NewObjectFromCode<PlayerSettings>();
    // The cursor passes only when the reference resolves to a texture, a device exists and the
    // awake mode is a file load, with or without the loading-thread bit; code-created settings
    // never pass.
    const struct
    {
        const char* name;
        int cursorID;
        bool device;
        AwakeMode mode;
        bool passed;
    } cases[] = {
        {"null reference", 0, true, kAwakeLoadedFromFile, false},
        {"object of another class", other->GetInstanceID(), true, kAwakeLoadedFromFile, false},
        {"nothing under the ID", 123456, true, kAwakeLoadedFromFile, false},
        {"no graphics device", texture->GetInstanceID(), false, kAwakeLoadedFromFile, false},
        {"created by code", texture->GetInstanceID(), true, kAwakeCreatedByCode, false},
        {"loaded from file", texture->GetInstanceID(), true, kAwakeLoadedFromFile, true},
        {"loaded on the loading thread", texture->GetInstanceID(), true,
         AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread), true},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh record, whose unchanged state is texture ID 0 and hotspot
        // 0, 0.
        CursorManager::Cleanup();
        PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
        settings->defaultCursor.SetInstanceID(c.cursorID);
        settings->cursorHotspot = Vector2f(2.0f, 5.0f);
        gDeviceExists = c.device;
        settings->AwakeAfterLoad(c.mode);
        const CursorManager& cursor = CursorManager::Instance();
        EXPECT_EQ(c.passed, cursor.GetChanged()) << c.name;
        // A passing case sets the default cursor's texture and the current cursor's hotspot from
        // cursorHotspot, 2 and 5.
        EXPECT_EQ(c.passed ? texture->GetInstanceID() : 0, cursor.GetDefaultCursor().textureInstanceID) << c.name;
        EXPECT_EQ(c.passed ? 2.0f : 0.0f, cursor.GetCurrentCursor().hotspotX) << c.name;
        EXPECT_EQ(c.passed ? 5.0f : 0.0f, cursor.GetCurrentCursor().hotspotY) << c.name;
        DestroySingleObject(settings);
    }

    // Once the engine services start, the context's settings pass their cursor whatever the device.
    CursorManager::Cleanup();
    // With no player settings in the context there is nothing to pass, so the record stays
    // unchanged.
    PlayerSettings::PostInitializeClass(); // no settings yet: nothing happens
    EXPECT_FALSE(CursorManager::Instance().GetChanged());
    PlayerSettings* settings = NewObjectFromCode<PlayerSettings>();
    settings->defaultCursor = PPtr<Object>(texture);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    // Post-initializing passes the context's settings' cursor texture to the record.
    PlayerSettings::PostInitializeClass();
    EXPECT_EQ(texture->GetInstanceID(), CursorManager::Instance().GetCurrentCursor().textureInstanceID);
}
