// The build settings (class 141, manager-context slot 10): the ordered level list of the build, the switches other
// areas read (render textures, shadows, dynamic batching, debug build, mouse events for scripts) and the version
// of the build's data. Read from "mainData" with the first managers; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GameManagers/GameManager.h"

class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BuildSettings(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~BuildSettings() override {}

    // Builds the level data file names ("mainData", then "level%d" from 0) and the numeric version. A build
    // always has level 0: an empty level list gets one empty entry.
    void AwakeAfterLoad(AwakeMode mode) override;

    // Level data file of the index; empty when the index is out of range.
    std::string GetLevelFileName(int index) const;
    // Last path component of levels[index] without its extension; empty when out of range.
    std::string GetLevelName(int index) const;
    // The first index whose level name equals the name with ASCII letters folded to one case; -1 when none.
    int GetLevelIndexByName(const std::string& name) const;
    int GetLevelCount() const { return int(levels.size()); }
    // ParseNumericVersion of m_Version.
    uint32_t GetNumericVersion() const { return m_NumericVersion; }

    std::vector<std::string> levels;
    std::map<int32_t, uint32_t> runtimeClassHashes;
    bool hasRenderTexture = true;
    // Stored as "bool" fields and written back byte for byte in their places; this engine does not read them.
    uint8_t m_ReservedAfterRenderTexture[2] = {0, 0};
    bool enableDynamicBatching = true;
    uint8_t m_ReservedAfterDynamicBatching[5] = {0, 0, 0, 0, 0};
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    std::string m_AuthToken;
    std::string m_Version;

private:
    std::vector<std::string> m_LevelFileNames;
    uint32_t m_NumericVersion = 0;
};

// The manager-context entry 10; the pointer form is null while the managers are not loaded.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
// The number of levels of the build (0 while no build settings exist).
int GetLevelCount();
