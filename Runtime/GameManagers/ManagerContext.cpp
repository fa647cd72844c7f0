// The manager context and its slot table.
#include "Runtime/GameManagers/ManagerContext.h"

#include "Runtime/BaseClasses/Object.h"

namespace
{
// Zero-initialised before any code runs: all slots empty, all class IDs 0 until InitializeClassIDs.
ManagerContext gContext;
} // namespace

const int ManagerContext::kPreloadOrder[kPreloadManagerCount] = {kPlayerSettings, kInputManager, kBuildSettings,
                                                                 kGraphicsSettings, kQualitySettings};

const char* const ManagerContext::kSlotClassNames[kManagerCount] = {
    "PlayerSettings",     "InputManager",          "TagManager",       "AudioManager",
    "ScriptMapper",       "MonoManager",           "GraphicsSettings", "TimeManager",
    "DelayedCallManager", "PhysicsManager",        "BuildSettings",    "QualitySettings",
    "ResourceManager",    "NetworkManager",        "MasterServerInterface", "NavMeshLayers",
    "Physics2DSettings",  "SceneSettings",         "RenderSettings",   "HaloManager",
    "LightmapSettings",   "NavMeshSettings",
};

void ManagerContext::InitializeClassIDs()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = -1;
    for (int i = 0; i < kManagerCount; ++i)
    {
        // A class the engine's table names but whose code is not built into this program has no factory: no
        // manager of it can be read or made, so its slot is treated as having no class at all.
        const int classID = Object::StringToClassID(kSlotClassNames[i]);
        const ClassRecord* record = Object::FindClassRecord(classID);
        m_ManagerClassIDs[i] = record != nullptr && record->factory != nullptr ? classID : -1;
    }
}

ManagerContext& GetManagerContext()
{
    return gContext;
}

Object* GetManagerFromContext(int slot)
{
    return GetManagerPtrFromContext(slot);
}

Object* GetManagerPtrFromContext(int slot)
{
    if (slot < 0 || slot >= ManagerContext::kManagerCount)
        return nullptr;
    return gContext.m_Managers[slot];
}

Object* GetManagerPtrFromContextOfClass(int slot, int classID)
{
    Object* manager = GetManagerPtrFromContext(slot);
    return manager != nullptr && manager->IsDerivedFrom(classID) ? manager : nullptr;
}

Object* GetManagerInterfaceFromContext(int slot)
{
    return GetManagerPtrFromContext(slot);
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    if (slot < 0 || slot >= ManagerContext::kManagerCount)
        return;
    gContext.m_Managers[slot] = manager;
}

bool IsWorldPlaying()
{
    return true;
}

void ResetManagerContext()
{
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        gContext.m_Managers[i] = nullptr;
        gContext.m_ManagerClassIDs[i] = 0;
    }
}
