// What the loading queue calls in subsystems built elsewhere, as installable hooks: the level integration steps and
// the level-path resolution of the player loop, the 2D-texture upload queue, and the procedural-texture system.
// Each starts empty; the owning subsystem installs its part at start-up and tests install recording fakes.
// Installed and read on the main thread, except the procedural-texture system, which the loading thread also asks
// for: install it before the first level load.
#pragma once

#include <string>

class AwakeFromLoadQueue;
struct LoadProgress;

// The main-thread ends of a level load and the resolution of a level by name or index.
struct LevelIntegrationFunctions
{
    // Load mode 0: the queue's objects replace the running scene.
    void (*postLoadLevel)(int levelIndex, const std::string& levelPath, AwakeFromLoadQueue& queue) = nullptr;
    // Load mode 1: the queue's objects are added to the running scene.
    void (*postLoadLevelAdditive)(const std::string& levelPath, AwakeFromLoadQueue& queue) = nullptr;
    // Load mode 2: the first scene at start-up.
    void (*postLoadFirstLevel)(AwakeFromLoadQueue& queue) = nullptr;
    // Index -1 resolves by name. On success the level's file, its shared-asset file and its index; on failure the
    // resolver has reported why and answers false.
    bool (*getLevelPaths)(const std::string& levelName, int levelIndex, std::string& levelPath,
                          std::string& assetPath, int& resolvedIndex) = nullptr;
};

const LevelIntegrationFunctions& GetLevelIntegrationFunctions();
// Replaces the whole table; a default-constructed one empties it.
void SetLevelIntegrationFunctions(const LevelIntegrationFunctions& functions);

// Uploads the 2D textures that loading queued for upload (main thread). Null until the textures install theirs.
typedef void PendingTextureUploadsFunction();
void SetPendingTextureUploadsFunction(PendingTextureUploadsFunction* function);
// Runs the installed upload step, if any.
void IntegratePendingTextureUploads();

// The procedural-texture system as the loading queue uses it.
class SubstanceSystem
{
public:
    virtual ~SubstanceSystem() = default;
    // Counts one more level load (at the start of each level load's loading-thread step).
    virtual void IncrementLoadCount() = 0;
    virtual bool IsIdle() = 0;
    // One main-thread step; forced when the caller must not wait for a later frame.
    virtual void Update(bool forced) = 0;
    // Loading thread: adds the system's jobs to the progress total and waits until it is idle.
    virtual void WaitForLoadingJobs(LoadProgress* progress) = 0;
};

// The installed system, or null: this engine has no procedural textures, so nothing installs one outside tests.
SubstanceSystem* GetSubstanceSystem();
void SetSubstanceSystem(SubstanceSystem* system);
