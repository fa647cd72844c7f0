// Quality settings: default levels, the consistency repairs, applying a level and the stored level preference.
#include "Runtime/Settings/QualitySettings.h"

#include <algorithm>

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/iPhone/PlayerPrefs.h"

IMPLEMENT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
// Fallback used whenever no environment is installed; SetEnvironment with null returns to it.
QualitySettingsEnvironment gBaseEnvironment;
// Installed on the main thread at start-up.
QualitySettingsEnvironment* gEnvironment = &gBaseEnvironment;

// Index into GetDefaultQualityLevels, used for the starting level and for the level added to an
// empty list.
enum
{
    kDefaultLevel = 3, // "Good"
};

// Shadow projection is fixed at 1 and the maximum LOD level at 0 for every default level; all
// other fields come from the arguments in order.
QualitySetting MakeLevel(const char* name, int pixelLights, int shadows, int shadowResolution, int cascades,
                         float shadowDistance, int blendWeights, int textureQuality, int aniso, int antiAliasing,
                         int vSync, bool softParticles, bool softVegetation, float lodBias, int raycastBudget)
{
    QualitySetting level;
    level.name = name;
    level.pixelLightCount = pixelLights;
    level.shadows = shadows;
    level.shadowResolution = shadowResolution;
    level.shadowProjection = 1;
    level.shadowCascades = cascades;
    level.shadowDistance = shadowDistance;
    level.blendWeights = blendWeights;
    level.textureQuality = textureQuality;
    level.anisotropicTextures = aniso;
    level.antiAliasing = antiAliasing;
    level.vSyncCount = vSync;
    level.softParticles = softParticles;
    level.softVegetation = softVegetation;
    level.lodBias = lodBias;
    level.maximumLODLevel = 0;
    level.particleRaycastBudget = raycastBudget;
    return level;
}

// Rounds a sample count to 0, 2, 4 or 8. For example 1 gives 0, 3 gives 2, 5 gives 4 and 16 gives
// 8; negative counts give 0.
int MapAntiAliasing(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

// Clamped to 1..4, and 3 (which the renderer has no path for) becomes 2.
int ClampPowerOfTwoUpTo4(int value)
{
    // Example: 0 gives 1, 3 gives 2, 9 gives 4.
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}
} // namespace

std::vector<QualitySetting> GetDefaultQualityLevels()
{
    // Six levels from lowest to highest; index 3 is kDefaultLevel.
    return {
        MakeLevel("Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 4),
        MakeLevel("Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 16),
        MakeLevel("Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 64),
        MakeLevel("Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 256),
        MakeLevel("Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 1024),
        MakeLevel("Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 4096),
    };
}

// The level list starts empty: ResetToDefaults or a read fills it, and CheckConsistency gives an
// empty list one level.
QualitySettings::QualitySettings(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode)
{
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
    // Reading resizes the list to the stored count and reads each level in place.
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
    TRANSFER(m_StrippedMaximumLODLevel);
}

void QualitySettings::SetEnvironment(QualitySettingsEnvironment* environment)
{
    // Null restores the base environment, so gEnvironment is never null.
    gEnvironment = environment != nullptr ? environment : &gBaseEnvironment;
}

void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_QualitySettings = GetDefaultQualityLevels();
    m_CurrentQuality = kDefaultLevel;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // An empty list gets one copy of the default level, so index 0 is valid after the check.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultQualityLevels()[kDefaultLevel]);

    for (QualitySetting& level : m_QualitySettings)
    {
        // Every level is repaired in place. For example, shadows 5 becomes 2, shadowCascades 3
        // becomes 2 and antiAliasing 6 becomes 4.
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = std::clamp(level.shadows, 0, 2);
        level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampPowerOfTwoUpTo4(level.shadowCascades);
        level.antiAliasing = MapAntiAliasing(level.antiAliasing);
        // Written as "not at least 0" so that a NaN from damaged data is repaired too.
        if (!(level.shadowDistance >= 0.0f))
            level.shadowDistance = 0.0f;
        level.blendWeights = ClampPowerOfTwoUpTo4(level.blendWeights);
        level.textureQuality = std::clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 3);
        level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
        // A zero, negative or NaN bias becomes 0.
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
    }
    // Runs after the list repair, so the index is checked against the final size.
    m_CurrentQuality = ClampIndex(m_CurrentQuality);
}

// Example with six levels: -2 gives 0, 4 stays 4 and 9 gives 5. An empty list gives 0.
int QualitySettings::ClampIndex(int index) const
{
    if (index < 0)
        return 0;
    return std::min(index, std::max(int(m_QualitySettings.size()) - 1, 0));
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    // A default-constructed level is returned for an out-of-range index, so callers always get a
    // reference.
    static const QualitySetting kNoLevel;
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return kNoLevel;
    return m_QualitySettings[size_t(m_CurrentQuality)];
}

void QualitySettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The serialized index is only the fallback for the stored preference; whichever value results
    // is then clamped to the list.
    const int stored = PlayerPrefs::GetInt(kGraphicsQualityPrefKey, m_CurrentQuality);
    m_CurrentQuality = ClampIndex(stored);
    // A previous index of -1 applies only the cheap settings and never requests a resolution.
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    // A list emptied since the last consistency check has no level to apply.
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    // Texture limits are applied on every call; LOD settings only when the environment has a LOD
    // group manager.
    gEnvironment->SetGlobalAnisoLimit(level.anisotropicTextures);
    gEnvironment->SetMasterTextureLimit(level.textureQuality, true);
    if (gEnvironment->HasLODGroupManager())
        gEnvironment->SetLODBias(level.lodBias);
    int maximumLOD = level.maximumLODLevel;
    // While the world plays, the maximum LOD level is never below m_StrippedMaximumLODLevel.
    // Example: a level value of 0 with a stripped value of 2 applies 2.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (gEnvironment->HasLODGroupManager())
        gEnvironment->SetMaximumLODLevel(maximumLOD);

    // Without a valid previous level there is nothing to compare with.
    if (applyExpensiveChanges && previousIndex >= 0 && size_t(previousIndex) < m_QualitySettings.size())
    {
        const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
        // The resolution is requested again only when the anti-aliasing or the vSync count differs
        // between the two levels.
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ReapplyScreenResolution();
    }
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    // Clamped before it is stored, so the preference never holds an out-of-range index.
    const int selected = ClampIndex(index);
    const int previous = m_CurrentQuality;
    m_CurrentQuality = selected;
    // Saved before applying, so AwakeAfterLoad picks up this choice on the next load.
    PlayerPrefs::SetInt(kGraphicsQualityPrefKey, selected);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::SetCurrentAntiAliasing(int sampleCount)
{
    if (m_QualitySettings.empty() || m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    QualitySetting& level = m_QualitySettings[size_t(m_CurrentQuality)];
    // Compared with the raw sample count before mapping. A level at 2 asked for 3 still differs:
    // it stores 3, CheckConsistency maps it back to 2, and the resolution is reapplied.
    if (level.antiAliasing == sampleCount)
        return;
    level.antiAliasing = sampleCount;
    // Maps the raw count to 0, 2, 4 or 8 and repeats every other repair on all levels.
    CheckConsistency();
    ReapplyScreenResolution();
}

void ReapplyScreenResolution()
{
    ScreenResolutionState state;
    if (!gEnvironment->GetScreenResolutionState(state))
        return;
    // A pending value of -1 means nothing is pending, so the current value is used. Example: a
    // pending width of -1 with a current width of 1280 requests 1280.
    const int width = state.pendingWidth != -1 ? state.pendingWidth : state.currentWidth;
    const int height = state.pendingHeight != -1 ? state.pendingHeight : state.currentHeight;
    // A pending full-screen value other than -1 counts as full screen only when it is 1.
    const bool fullScreen = state.pendingFullScreen != -1 ? state.pendingFullScreen == 1 : state.currentFullScreen;
    const int refreshRate = state.pendingRefreshRate != -1 ? state.pendingRefreshRate : state.currentRefreshRate;
    gEnvironment->RequestResolution(width, height, fullScreen, refreshRate);
}

QualitySettings& GetQualitySettings()
{
    return *static_cast<QualitySettings*>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kQualitySettings, ClassID(QualitySettings)));
}
