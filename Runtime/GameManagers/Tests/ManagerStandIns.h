// Stand-ins for the settings managers, whose real classes are written elsewhere: each holds one number and records
// its wake-ups. Registered under the real class IDs and names, so files and the manager context treat them as the
// real ones.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/GameManagers/GameManager.h"

namespace managertest
{
// (class ID, awake mode) of every stand-in woken, in order.
std::vector<std::pair<int, int>>& AwakeLog();

#define MANAGER_STAND_IN(NAME, BASE) \
    class NAME : public BASE \
    { \
        REGISTER_DERIVED_CLASS(NAME, BASE) \
        DECLARE_OBJECT_SERIALIZE() \
    public: \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : BASE(label, mode) {} \
        void AwakeAfterLoad(AwakeMode mode) override { AwakeLog().emplace_back(GetClassID(), int(mode)); } \
        int32_t m_Setting = 0; \
    };

MANAGER_STAND_IN(PlayerSettings, GlobalGameManager)
MANAGER_STAND_IN(InputManager, GlobalGameManager)
MANAGER_STAND_IN(BuildSettings, GlobalGameManager)
MANAGER_STAND_IN(GraphicsSettings, GlobalGameManager)
MANAGER_STAND_IN(QualitySettings, GlobalGameManager)
MANAGER_STAND_IN(TimeManager, GlobalGameManager)
MANAGER_STAND_IN(RenderSettings, LevelGameManager)
MANAGER_STAND_IN(LightmapSettings, LevelGameManager)
#undef MANAGER_STAND_IN
} // namespace managertest

// Registers every stand-in class (the manager bases first).
void RegisterManagerStandIns();
