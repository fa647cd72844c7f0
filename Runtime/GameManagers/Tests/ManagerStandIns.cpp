// The settings-manager stand-ins of the manager tests.
#include "Runtime/GameManagers/Tests/ManagerStandIns.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/StandInClass.h"

namespace managertest
{
// A function-local static, built on first use and shared by all tests; the fixtures clear it
// rather than replace it.
std::vector<std::pair<int, int>>& AwakeLog()
{
    static std::vector<std::pair<int, int>> log;
    return log;
}

#define MANAGER_STAND_IN_IMPLEMENTATION(NAME) IMPLEMENT_STAND_IN_CLASS(NAME, TRANSFER(m_Setting);)

MANAGER_STAND_IN_IMPLEMENTATION(PlayerSettings)
MANAGER_STAND_IN_IMPLEMENTATION(InputManager)
MANAGER_STAND_IN_IMPLEMENTATION(BuildSettings)
MANAGER_STAND_IN_IMPLEMENTATION(GraphicsSettings)
MANAGER_STAND_IN_IMPLEMENTATION(QualitySettings)
MANAGER_STAND_IN_IMPLEMENTATION(TimeManager)
MANAGER_STAND_IN_IMPLEMENTATION(RenderSettings)
MANAGER_STAND_IN_IMPLEMENTATION(LightmapSettings)
#undef MANAGER_STAND_IN_IMPLEMENTATION
} // namespace managertest

void RegisterManagerStandIns()
{
    using namespace managertest;
    RegisterGameManagerBaseClasses();
    PlayerSettings::RegisterClass();
    InputManager::RegisterClass();
    BuildSettings::RegisterClass();
    GraphicsSettings::RegisterClass();
    QualitySettings::RegisterClass();
    TimeManager::RegisterClass();
    RenderSettings::RegisterClass();
    LightmapSettings::RegisterClass();
}
