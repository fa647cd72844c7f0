// The quality settings (class 47, manager-context slot 11): the build's quality levels and the index of the
// current one. Rendering reads the current level's fields directly; changing the level re-applies the settings
// that live outside it (texture limits, the LOD group manager) and, when asked, rebuilds the display surface. The
// chosen level persists across runs in the preference "CorvaneGraphicsQuality". Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One quality level. A default-constructed level has the values of "Fastest" (with an empty name).
struct QualitySetting
{
    DECLARE_TRANSFER_NO_PPTR(QualitySetting)

    std::string name;
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
};

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    transfer.Align();
    // In the stream vSyncCount follows the two bools.
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
    transfer.Align();
}

// The six default levels, "Fastest" to "Fantastic".
std::vector<QualitySetting> GetDefaultQualityLevels();

// The screen manager's resolution state as the quality settings need it to request the same resolution again.
// Pending values are -1 when nothing is pending.
struct ScreenResolutionState
{
    int pendingWidth = -1;
    int pendingHeight = -1;
    int pendingFullScreen = -1;
    int pendingRefreshRate = -1;
    int currentWidth = 0;
    int currentHeight = 0;
    bool currentFullScreen = false;
    int currentRefreshRate = 0;
};

// What applying a level touches outside the settings: the texture limits, the LOD group manager and the screen
// manager. Their areas install an implementation at start-up; the base does nothing and has no LOD group
// manager and no screen. Tests install a recording one.
class QualitySettingsEnvironment
{
public:
    virtual ~QualitySettingsEnvironment() {}
    virtual void SetGlobalAnisoLimit(int mode) { (void)mode; }
    // The texture area does nothing when the limit is unchanged.
    virtual void SetMasterTextureLimit(int limit, bool reloadTextures) { (void)limit, (void)reloadTextures; }
    virtual bool HasLODGroupManager() { return false; }
    virtual void SetLODBias(float bias) { (void)bias; }
    virtual void SetMaximumLODLevel(int level) { (void)level; }
    // False when there is no screen manager (nothing to re-request).
    virtual bool GetScreenResolutionState(ScreenResolutionState& state) { (void)state; return false; }
    // Applied by the screen manager at the end of the frame, which rebuilds the surface.
    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate)
    {
        (void)width, (void)height, (void)fullScreen, (void)refreshRate;
    }
};

class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit QualitySettings(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~QualitySettings() override {}

    // The stored preference picks the level (clamped), then the level is applied without expensive changes.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Never leaves the list empty; clamps every level's fields and the current index.
    void CheckConsistency() override;
    // The six default levels with "Good" current.
    void ResetToDefaults() override;

    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    // Clamps the index, stores it under "CorvaneGraphicsQuality" and applies it.
    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // Stores the sample count in the current level (mapped to 0, 2, 4 or 8) and re-requests the resolution; the
    // same count again does nothing.
    void SetCurrentAntiAliasing(int sampleCount);

    int GetQualityLevel() const { return m_CurrentQuality; }
    int GetQualityLevelCount() const { return int(m_QualitySettings.size()); }
    // The current level; a default level while the list is empty (before the consistency check).
    const QualitySetting& GetCurrent() const;
    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }

    std::vector<QualitySetting>& GetQualityLevels() { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    // For tests and readers that set the index directly; unchecked until the next consistency check.
    void SetCurrentIndexUnchecked(int index) { m_CurrentQuality = index; }

    // Null restores the base environment (which does nothing).
    static void SetEnvironment(QualitySettingsEnvironment* environment);

private:
    int ClampIndex(int index) const;

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
    int m_CurrentQuality = 0;
};

// Asks the screen manager for its pending resolution (or the current one where nothing is pending) again, so
// that the surface is rebuilt with the current multisampling.
void ReapplyScreenResolution();

// The manager-context entry 11; the pointer form is null before the settings exist.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
