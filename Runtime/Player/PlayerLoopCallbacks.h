// The hooks through which modules that are not part of every build take part in the player loop: the 15 slots of
// PlayerLoopCallbacks (animator, 3D and 2D physics, navigation, legacy animation), filled from a class's initialise
// callback before the first frame, and the steps of subsystems written elsewhere (procedural textures, screen
// manager, GUI, particles, rendering, skinning, message queues...), each installed by its owner. An empty slot is
// skipped. Written at start-up on the main thread, read by the loop on the main thread.
#pragma once

typedef void PlayerLoopFunction();

struct PlayerLoopCallbacks
{
    enum Slot
    {
        kAnimatorFixedSecondPass = 0,
        kAnimatorSecondPass = 1,
        kAnimatorFirstPass = 2,
        kAnimatorFixedFirstPass = 3,
        kPhysicsFixedUpdate = 4,
        kPhysicsAfterFixedSteps = 5,
        kPhysicsTimeStopped = 6,
        kClothUpdate = 7,
        kPhysicsBeforeFirstFixedStep = 8,
        kPhysics2DAfterFixedSteps = 9,
        kPhysics2DFixedUpdate = 10,
        kPhysics2DBeforeFirstFixedStep = 11,
        kNavMeshUpdate = 12,
        // Legacy animation's reserved slot: the loop never calls it.
        kLegacyAnimationReserved = 13,
        kLegacyAnimationUpdate = 14,
        kSlotCount = 15,
    };
    PlayerLoopFunction* slots[kSlotCount] = {};
};

PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// Steps of subsystems built elsewhere that the loop and the start-up call directly. Each is a plain function (or a
// predicate) with no argument; null is skipped (a predicate that is null answers as noted).
struct PlayerLoopSubsystemHooks
{
    // Frame steps, in the order the loop calls them.
    PlayerLoopFunction* finishProceduralTextures = nullptr;
    // The screen manager's cursor-inside-window flag, from the input manager's mouse position.
    void (*setCursorInsideWindow)(bool inside) = nullptr;
    // Screen width and height in pixels (0 while unset).
    int (*getScreenWidth)() = nullptr;
    int (*getScreenHeight)() = nullptr;
    PlayerLoopFunction* updateWebStreams = nullptr;
    PlayerLoopFunction* sendBecameInvisible = nullptr;
    // Temporary render textures unused for the given number of frames are released.
    void (*garbageCollectRenderTextures)(int frames) = nullptr;
    // Cached text-layout generators unused for more than the given number of frames are deleted.
    void (*garbageCollectTextLayouts)(int frames) = nullptr;
    PlayerLoopFunction* firePendingScriptEvents = nullptr;
    // GUI event dispatch; answers whether the GUI used the mouse while handling the last event.
    bool (*dispatchGUIEvents)() = nullptr;
    PlayerLoopFunction* updateNetworkManagers = nullptr;
    PlayerLoopFunction* startParticleFrameUpdate = nullptr;
    PlayerLoopFunction* updateLegacyParticleEmitters = nullptr;
    PlayerLoopFunction* finishParticleFrameUpdate = nullptr;
    PlayerLoopFunction* refreshRendererBounds = nullptr;
    PlayerLoopFunction* skinVisibleMeshes = nullptr;
    PlayerLoopFunction* deliverNativeMessages = nullptr;
    PlayerLoopFunction* updateUpdateManager = nullptr;
    PlayerLoopFunction* renderOffscreenCameras = nullptr;
    PlayerLoopFunction* renderCameras = nullptr;
    PlayerLoopFunction* repaintGUI = nullptr;
    PlayerLoopFunction* destroyIntermediateRenderers = nullptr;
    PlayerLoopFunction* applyRequestedResolution = nullptr;
    PlayerLoopFunction* deliverSocialCallback = nullptr;

    // Start-up and shut-down services.
    PlayerLoopFunction* createEngineServices = nullptr;
    PlayerLoopFunction* destroyEngineServices = nullptr;
    PlayerLoopFunction* startGraphicsServices = nullptr;
    PlayerLoopFunction* setDefaultGUIFont = nullptr;
    PlayerLoopFunction* releaseAllRenderTextures = nullptr;
    PlayerLoopFunction* deleteTextLayoutCache = nullptr;
    PlayerLoopFunction* cleanupMaterials = nullptr;
    PlayerLoopFunction* waitForScreenshotWriter = nullptr;
    PlayerLoopFunction* hideOnScreenKeyboard = nullptr;
    PlayerLoopFunction* resetCursorState = nullptr;
    PlayerLoopFunction* clearTouchSlots = nullptr;
    PlayerLoopFunction* collectManagedGarbage = nullptr;
    PlayerLoopFunction* physicsAfterLevelLoad = nullptr;
    PlayerLoopFunction* applyQualitySettings = nullptr;
    PlayerLoopFunction* cleanupScriptingRuntime = nullptr;
};

PlayerLoopSubsystemHooks& GetPlayerLoopSubsystemHooks();
