// The player settings (class 129, manager-context slot 0): screen and orientation defaults, display-buffer
// formats, rendering-path and colour-space choices, the bundle identifier, the default cursor, and options of
// other platforms that are only stored so that the file is read and written whole. Read from "mainData"; most
// fields are read once at start-up by the platform layer. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// The five supported aspect ratios, serialized as one record of bools.
struct AspectRatios
{
    DECLARE_TRANSFER_NO_PPTR(AspectRatios)

    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;
};

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PlayerSettings(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~PlayerSettings() override;

    // Loaded from a file (awake modes with bit 1 or 2) while a graphics device exists: hands the default cursor
    // to the cursor record.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Clamps m_RenderingPath to 0..2 and m_ActiveColorSpace to 0..1.
    void CheckConsistency() override;

    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left; any other value is
    // reported ("orientation out of range") and answers false.
    bool GetAutoRotationAllowed(int orientation) const;
    // m_ActiveColorSpace when the graphics capabilities support linear rendering, else 0 (gamma).
    int GetDesiredColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }

    // Class callbacks: the field renames at initialisation; the default cursor once the engine services start.
    static void InitializeClass();
    static void PostInitializeClass();

    // Whether a graphics device exists; installed by the graphics start-up. Without a query there is none.
    typedef bool (*GraphicsDeviceQuery)();
    static void SetGraphicsDeviceQuery(GraphicsDeviceQuery query);

    bool AndroidProfiler = false;
    int defaultScreenOrientation = 0;
    int targetDevice = 2;
    int targetGlesGraphics = 1;
    // Never 1 or 2 in memory: every transfer upgrades 2 to 0 and 1 to 6.
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    // A Texture2D; kept as a plain object reference so that this area does not need the texture classes.
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = false;
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int displayResolutionDialog = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;      // "Override IPod Music"
    bool prepareIOSForRecording = false; // "Prepare IOS For Recording"
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool m_ReservedFlag = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    int macFullscreenMode = 2;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int wiiHio2Usage = -1;
    int wiiLoadingScreenRectPlacement = 0;
    ColorRGBAf wiiLoadingScreenBackground = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int wiiLoadingScreenPeriod = 1000;
    std::string wiiLoadingScreenFileName;
    Rectf wiiLoadingScreenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier = "com.Company.ProductName";
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

    // Not serialized: the page that hosts the player (nothing in this engine fills them).
    std::string absoluteURL;
    std::string srcValue;

private:
    // The cursor texture, or null when the reference names nothing loadable or an object of another class.
    Object* ResolveDefaultCursor() const;
    void PassDefaultCursor() const;
};

// The manager-context entry 0; the pointer form is null before the settings exist.
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
