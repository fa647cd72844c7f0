// Player settings: the serialized form in stream order, the targetResolution upgrade, the consistency clamps, the
// colour-space query and the default cursor.
#include "Runtime/Settings/PlayerSettings.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializationRegistries.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Settings/CursorManager.h"

IMPLEMENT_CLASS(PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// The settings objects alive now, newest last. The colour-space query answers for the context's settings, else
// for the newest one, and is unregistered when none is left. Guarded by gLiveSettingsMutex: the query may run on
// any thread, and settings may be produced on the loading thread.
std::mutex gLiveSettingsMutex;
// The back of the list is the most recently constructed object still alive, which the query falls
// back to.
std::vector<PlayerSettings*> gLiveSettings;
// Null until SetGraphicsDeviceQuery installs one; until then GraphicsDeviceExists reports false.
PlayerSettings::GraphicsDeviceQuery gGraphicsDeviceQuery = nullptr;

// Installed as the colour-space query while any settings object lives. The context's settings win
// even when newer objects exist, and with none at all it answers kUninitializedColorSpace. Taking
// the lock stops a destructor from removing the fallback while it is being read.
int QueryColorSpaceSetting()
{
    std::lock_guard<std::mutex> lock(gLiveSettingsMutex);
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr && !gLiveSettings.empty())
        settings = gLiveSettings.back();
    return settings != nullptr ? settings->m_ActiveColorSpace : kUninitializedColorSpace;
}

bool GraphicsDeviceExists()
{
    return gGraphicsDeviceQuery != nullptr && gGraphicsDeviceQuery();
}

// Older data used 1 and 2 for what are now 6 and 0.
void UpgradeTargetResolution(int& targetResolution)
{
    // Runs after every transfer, reading and writing alike. In memory the value is already
    // upgraded, so a write stores it unchanged. Example: a read 2 becomes 0, a read 1 becomes 6,
    // and a read 3 stays 3.
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
}
} // namespace

// Each object registers itself and reinstalls the query, so the query stays set as long as one
// object lives.
PlayerSettings::PlayerSettings(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode)
{
    std::lock_guard<std::mutex> lock(gLiveSettingsMutex);
    gLiveSettings.push_back(this);
    SetPlayerSettingsColorSpaceQuery(&QueryColorSpaceSetting);
}

PlayerSettings::~PlayerSettings()
{
    std::lock_guard<std::mutex> lock(gLiveSettingsMutex);
    gLiveSettings.erase(std::remove(gLiveSettings.begin(), gLiveSettings.end(), this), gLiveSettings.end());
    // Only the last object to go uninstalls the query; removing by value also tolerates an object
    // missing from the list.
    if (gLiveSettings.empty())
        SetPlayerSettingsColorSpaceQuery(nullptr);
}

// Fields are read in exactly this stream order. The Align calls pad after runs of one-byte fields;
// moving one shifts every later field.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetGlesGraphics);
    TRANSFER(targetResolution);
    UpgradeTargetResolution(targetResolution);
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    // The member is a plain object reference, but it is stored with the type string of a texture
    // reference.
    transfer.TransferWithTypeString(defaultCursor, "defaultCursor", "PPtr<Texture2D>");
    TRANSFER(cursorHotspot);
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_MobileRenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_MobileMTRendering);
    TRANSFER(m_UseDX11);
    transfer.Align();
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(use24BitDepthBuffer);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(defaultIsNativeResolution);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    // These two fields are stored under names with spaces rather than the member names.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    TRANSFER(enableHWStatistics);
    TRANSFER(usePlayerLog);
    TRANSFER(stripPhysics);
    TRANSFER(forceSingleInstance);
    TRANSFER(resizableWindow);
    transfer.Transfer(m_ReservedFlag, "reservedFlag");
    TRANSFER(gpuSkinning);
    TRANSFER(xboxPIXTextureCapture);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    transfer.Align();
    TRANSFER(macFullscreenMode);
    TRANSFER(xboxSpeechDB);
    TRANSFER(xboxEnableHeadOrientation);
    TRANSFER(xboxEnableGuest);
    transfer.Align();
    TRANSFER(wiiHio2Usage);
    TRANSFER(wiiLoadingScreenRectPlacement);
    TRANSFER(wiiLoadingScreenBackground);
    TRANSFER(wiiLoadingScreenPeriod);
    TRANSFER(wiiLoadingScreenFileName);
    TRANSFER(wiiLoadingScreenRect);
    TRANSFER(m_SupportedAspectRatios);
    TRANSFER(iPhoneBundleIdentifier);
    TRANSFER(metroEnableIndependentInputSource);
    TRANSFER(metroEnableLowLatencyPresentationAPI);
    transfer.Align();
}

void PlayerSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The cursor is passed only for loads from a file or on the loading thread, and only while a
    // device exists; PostInitializeClass passes it without the device check.
    if ((mode & (kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread)) != 0 && GraphicsDeviceExists())
        PassDefaultCursor();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Example: a read path of 5 becomes 2 and -1 becomes 0; a colour space of 3 becomes 1.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0:
            return allowedAutorotateToPortrait;
        case 1:
            return allowedAutorotateToPortraitUpsideDown;
        case 2:
            return allowedAutorotateToLandscapeRight;
        case 3:
            return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

int PlayerSettings::GetDesiredColorSpace() const
{
    // Without linear support the answer is gamma, whatever the stored choice; with it, the clamped
    // m_ActiveColorSpace.
    return IsLinearColorSpaceSupported() ? m_ActiveColorSpace : int(kGammaColorSpace);
}

void PlayerSettings::InitializeClass()
{
    // Registers the older web screen size names as renames of the current fields, so data stored
    // under those names still reaches them.
    RegisterSerializedFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterSerializedFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettings::PostInitializeClass()
{
    // Runs only when the context already has settings; this path does not check for a graphics
    // device.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->PassDefaultCursor();
}

void PlayerSettings::SetGraphicsDeviceQuery(GraphicsDeviceQuery query)
{
    gGraphicsDeviceQuery = query;
}

Object* PlayerSettings::ResolveDefaultCursor() const
{
    // Resolved through the instance ID; an object that is missing or not derived from Texture2D
    // yields null.
    Object* texture = InstanceIDToObject(defaultCursor.GetInstanceID());
    if (texture == nullptr || !texture->IsDerivedFrom(ClassID(Texture2D)))
        return nullptr;
    return texture;
}

void PlayerSettings::PassDefaultCursor() const
{
    // A null cursor leaves the record unchanged, though SetDefaultCursor still creates it;
    // otherwise the default and the current cursor take this hotspot.
    CursorManager::SetDefaultCursor(ResolveDefaultCursor(), cursorHotspot.x, cursorHotspot.y);
}

PlayerSettings& GetPlayerSettings()
{
    return *static_cast<PlayerSettings*>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // Null when the context slot holds nothing of this class; the colour-space query then falls
    // back to the live list.
    return static_cast<PlayerSettings*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kPlayerSettings, ClassID(PlayerSettings)));
}
