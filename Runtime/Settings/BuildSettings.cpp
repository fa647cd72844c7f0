// Build settings: level names and data files, and the serialized form (whose field order differs from memory).
#include "Runtime/Settings/BuildSettings.h"

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
// Version string a fresh object holds until read data replaces it; the constructor derives
// m_NumericVersion from it.
const char kDefaultVersion[] = "1.6.0";
}

BuildSettings::BuildSettings(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Version(kDefaultVersion)
{
    m_NumericVersion = ParseNumericVersion(m_Version);
}

// Stream order differs from member order. One byte of m_ReservedAfterRenderTexture follows
// hasRenderTexture, then the five bytes of m_ReservedAfterDynamicBatching, then the three shadow
// flags, then the second reserved byte before enableDynamicBatching. Each reserved byte is written
// under its own "reservedFlagN" name with type "bool".
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    TRANSFER(hasRenderTexture);
    transfer.TransferWithTypeString(m_ReservedAfterRenderTexture[0], "reservedFlag0", "bool");
    transfer.TransferWithTypeString(m_ReservedAfterDynamicBatching[0], "reservedFlag1", "bool");
    transfer.TransferWithTypeString(m_ReservedAfterDynamicBatching[1], "reservedFlag2", "bool");
    transfer.TransferWithTypeString(m_ReservedAfterDynamicBatching[2], "reservedFlag3", "bool");
    transfer.TransferWithTypeString(m_ReservedAfterDynamicBatching[3], "reservedFlag4", "bool");
    transfer.TransferWithTypeString(m_ReservedAfterDynamicBatching[4], "reservedFlag5", "bool");
    TRANSFER(hasShadows);
    TRANSFER(hasSoftShadows);
    TRANSFER(hasLocalLightShadows);
    transfer.TransferWithTypeString(m_ReservedAfterRenderTexture[1], "reservedFlag6", "bool");
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    TRANSFER(usesOnMouseEvents);
    // Pads after the run of one-byte flags, so the strings and the map that follow keep their
    // place in the stream.
    transfer.Align();
    TRANSFER(m_Version);
    TRANSFER(m_AuthToken);
    TRANSFER(runtimeClassHashes);
}

void BuildSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // File names are rebuilt on every load, and only the number of levels matters, not their
    // paths. Example: three levels give "mainData", "level0", "level1".
    m_LevelFileNames = levels;
    if (m_LevelFileNames.empty())
    {
        // An empty list still yields level 0: "mainData" as its file and an empty path in levels,
        // so GetLevelCount answers 1 and GetLevelName(0) answers an empty name.
        m_LevelFileNames.push_back("mainData");
        levels.push_back(std::string());
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = FormatString("level%d", int(i - 1));
    }
    // Recomputed here because the read may have replaced m_Version.
    m_NumericVersion = ParseNumericVersion(m_Version);
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelFileNames.size())
        return std::string();
    return m_LevelFileNames[size_t(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= levels.size())
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[size_t(index)]));
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // The name is derived again for each comparison; when two levels share a name, the lower
        // index is returned.
        if (StrICmp(GetLevelName(int(i)), name) == 0)
            return int(i);
    }
    return -1;
}

BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    // Null when the context has no entry of this class; GetLevelCount relies on that to answer 0.
    return static_cast<BuildSettings*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kBuildSettings, ClassID(BuildSettings)));
}

int GetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}
