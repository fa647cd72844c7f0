// The hooks through which modules that are not part of every build take part in the player loop: the 15 slots of
// PlayerLoopCallbacks (animator, 3D and 2D physics, navigation, legacy animation), filled from a class's initialise
// callback before the first frame, and the steps of subsystems written elsewhere (procedural textures aside, which
// the loading hooks reach; screen manager, GUI, particles, rendering, skinning, message queues...), each installed
// by its owner at start-up. An empty slot or hook is skipped. Written at start-up on the main thread, read by the
// loop on the main thread.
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

// Steps of subsystems built elsewhere that the frame, the start-up, shut-down and level loading call. Null is
// skipped; a query that is null answers as its comment says.
struct PlayerLoopSubsystemHooks
{
    // The frame, in the order the loop calls them.
    // The screen manager's cursor-inside-window flag (also cleared by pause and quit).
    void (*setCursorInsideWindow)(bool inside) = nullptr;
    // Screen size in pixels; 0 while null.
    int (*getScreenWidth)() = nullptr;
    int (*getScreenHeight)() = nullptr;
    // Each web-archive stream's main-thread step.
    PlayerLoopFunction* updateWebStreams = nullptr;
    // Became-invisible notices from the renderers' visibility bits, then the bits move on.
    PlayerLoopFunction* sendBecameInvisible = nullptr;
    // Temporary render textures unused for the given number of frames are released.
    void (*garbageCollectRenderTextures)(int frames) = nullptr;
    // Cached text-layout generators unused for more than the given number of frames are deleted.
    void (*garbageCollectTextLayouts)(int frames) = nullptr;
    // Pending platform events into managed code, each at most once.
    PlayerLoopFunction* firePendingScriptEvents = nullptr;
    // Queued GUI input events to the OnGUI behaviours; answers whether the GUI used the mouse while handling the
    // last one (false while null).
    bool (*dispatchGUIEvents)() = nullptr;
    PlayerLoopFunction* startParticleFrameUpdate = nullptr;
    PlayerLoopFunction* updateLegacyParticleEmitters = nullptr;
    PlayerLoopFunction* finishParticleFrameUpdate = nullptr;
    PlayerLoopFunction* refreshRendererBounds = nullptr;
    PlayerLoopFunction* skinVisibleMeshes = nullptr;
    // Queued native-to-script messages.
    PlayerLoopFunction* deliverNativeMessages = nullptr;
    PlayerLoopFunction* renderOffscreenCameras = nullptr;
    PlayerLoopFunction* renderCameras = nullptr;
    // One repaint event to every OnGUI behaviour.
    PlayerLoopFunction* repaintGUI = nullptr;
    PlayerLoopFunction* destroyIntermediateRenderers = nullptr;
    PlayerLoopFunction* applyRequestedResolution = nullptr;
    // At most one queued social-platform callback into managed code.
    PlayerLoopFunction* deliverSocialCallback = nullptr;

    // Engine start and shut-down.
    // The temporary render-texture pool, the screen manager and the GUI manager (engine start), and their deletion.
    PlayerLoopFunction* createEngineServices = nullptr;
    PlayerLoopFunction* destroyEngineServices = nullptr;
    // The global shader property sheet and the shader system's defaults (graphics start), and their release.
    PlayerLoopFunction* startShaderSystem = nullptr;
    PlayerLoopFunction* cleanupShaderSystem = nullptr;
    // The built-in font as the default GUI font.
    PlayerLoopFunction* setDefaultGUIFont = nullptr;
    // The one-time hardware survey (graphics start) and the release of its request (shut-down).
    PlayerLoopFunction* sendHardwareStatistics = nullptr;
    PlayerLoopFunction* releaseHardwareStatistics = nullptr;
    // Whether the screen manager allows cursor locking; false also releases a lock (pause and quit).
    void (*setAllowCursorLock)(bool allow) = nullptr;
    PlayerLoopFunction* clearTouchSlots = nullptr;
    // Every temporary render texture (in use or not) released.
    PlayerLoopFunction* releaseAllRenderTextures = nullptr;
    // Temporary render textures not in use released.
    PlayerLoopFunction* releaseUnusedRenderTextures = nullptr;
    PlayerLoopFunction* deleteTextLayoutCache = nullptr;
    PlayerLoopFunction* cleanupMaterials = nullptr;
    PlayerLoopFunction* waitForScreenshotWriter = nullptr;

    // Level loading.
    PlayerLoopFunction* hideOnScreenKeyboard = nullptr;
    // One particle pass after a level load: systems start and finish a frame update, legacy emitters update,
    // renderer bounds are refreshed.
    PlayerLoopFunction* updateParticlesAfterLevelLoad = nullptr;
    // The physics manager's after-load step (mode 0).
    PlayerLoopFunction* physicsAfterLevelLoad = nullptr;
};

PlayerLoopSubsystemHooks& GetPlayerLoopSubsystemHooks();
// Empties every slot and hook (engine clean-up and tests).
void ResetPlayerLoopHooks();
