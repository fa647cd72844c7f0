// The manager context: one process-wide table with a fixed slot per game manager, through which the rest of the
// engine reaches the player settings, input, tags, time, resources, the level's render settings and the others.
// Slots 0-16 hold global managers, 17-21 level managers. Main thread only.
#pragma once

class Object;

struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshLayers = 15,
        kPhysics2DSettings = 16,
        kGlobalManagerCount = 17,

        kSceneSettings = 17,
        kRenderSettings = 18,
        kHaloManager = 19,
        kLightmapSettings = 20,
        kNavMeshSettings = 21,
        kManagerCount = 22,
    };

    // The five global managers start-up needs before anything else, in the order they are loaded.
    enum
    {
        kPreloadManagerCount = 5
    };
    static const int kPreloadOrder[kPreloadManagerCount];

    // The class name each slot holds.
    static const char* const kSlotClassNames[kManagerCount];

    // Sets every class ID to -1, then looks each slot's class name up in the class registry (-1 stays for a class
    // this program does not register, or registers without its code). Called once all classes are registered.
    void InitializeClassIDs();

    Object* m_Managers[kManagerCount];
    // -1: no such class in this program, the slot stays empty.
    int m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();
// For managers that always exist. Still null while the slot is empty (or out of range) rather than a reference to
// nothing, so a caller that guessed wrong fails where it looks.
Object* GetManagerFromContext(int slot);
// The manager, or null when the slot is empty or out of range.
Object* GetManagerPtrFromContext(int slot);
// The manager, or null when the slot is empty, out of range, or holds an object that is not of the class (or of a
// class derived from it): the checked lookup behind each manager's own getter.
Object* GetManagerPtrFromContextOfClass(int slot, int classID);
Object* GetManagerInterfaceFromContext(int slot);
// Ignores a slot out of range.
void SetManagerPtrInContext(int slot, Object* manager);

// Always true: the world runs as soon as the engine does.
bool IsWorldPlaying();

// Clears every slot and class ID (the state after static initialisation); for start-up and tests.
void ResetManagerContext();
