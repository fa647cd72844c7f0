// Level loading by name and index: resolving a level to its files, the loaded-level state, the keep-on-load list,
// and what happens on the main thread when the loading queue hands a loaded level over (single, additive and first
// level). Installs itself as the loading queue's level integration at engine start. Main thread only.
#pragma once

#include <string>

class AwakeFromLoadQueue;
class Object;

// Level 0 is "mainData", level i >= 1 "level%d" with i - 1; the shared assets of level i "sharedassets%d.assets".
// Index -1 resolves by name (a streamed level first, then the build settings' level of that name, letter case
// ignored). False after logging that the level is not in the build settings.
bool GetLevelPaths(const std::string& levelName, int levelIndex, std::string& levelPath, std::string& assetPath,
                   int& resolvedIndex);
// The persistent manager has a stream "BuildPlayer-<name>".
bool IsStreamedLevelAvailable(const std::string& levelName);

// Keeps the object, and everything it references, through the next single-mode loads (null keeps ID 0).
void MarkDontDestroyOnLoad(Object* object);
int GetLoadedLevelIndex();
// The build settings' name of the loaded level (its file name without folder and extension), or the name of a
// streamed level loaded by name; empty otherwise.
std::string GetLoadedLevelName();
// The loading queue has a level load (or any operation) queued or in progress. The level count is the build
// settings' GetLevelCount.
bool IsLoadingLevel();
// Keep-on-load list emptied, index set, names cleared.
void ResetLevelState(int levelIndex);

// What a script's Application.LoadLevel / LoadLevelAdditive does: resolves the level (index -1: by name) and queues
// its load to finish in the next frame. False when the level cannot be resolved (logged) or no build settings.
bool LoadLevelLikeScript(const std::string& levelName, int levelIndex, bool additive);

// The integration steps the loading queue calls on the main thread, by load mode.
void PostLoadLevel(int levelIndex, const std::string& levelPath, AwakeFromLoadQueue& queue);
void PostLoadLevelAdditive(const std::string& levelPath, AwakeFromLoadQueue& queue);
void PostLoadFirstLevel(AwakeFromLoadQueue& queue);
// Destroys the running level's objects (kept ones excepted) and level managers; prints "UnloadTime: %f ms".
void DestroyLevelObjects();
void CleanupAfterLevelLoad();
// Sleeps 0.02 s: the loading queue's pause while it forces operations to completion.
void WaitBriefly();

// Fills the loading queue's level-integration table with the functions above (engine start).
void InstallLevelIntegration();

// What an additive load needs of the lightmap settings (LightmapSettings, a level manager) and of renderers. The
// rendering pipeline installs these; while a query is null a settings object counts as having no lightmaps (and
// mode 0), and nothing is appended or shifted.
struct LevelLightmapFunctions
{
    int (*getLightmapCount)(Object& settings) = nullptr;
    // 0 "Single Lightmaps", 1 "Dual Lightmaps", 2 "Directional Lightmaps", 3 "RNM".
    int (*getLightmapsMode)(Object& settings) = nullptr;
    // Appends the loaded settings' lightmaps to the current settings.
    void (*appendLightmaps)(Object& current, Object& loaded) = nullptr;
    // Adds the offset to the renderer's lightmap index when the renderer uses a lightmap.
    void (*shiftRendererLightmapIndex)(Object& renderer, int offset) = nullptr;
};
void SetLevelLightmapFunctions(const LevelLightmapFunctions& functions);
// Reconciles the lightmaps of an additively loaded level with the running one, then destroys the loaded
// LightmapSettings (see PostLoadLevelAdditive).
void MergeAdditiveLevelLightmaps(AwakeFromLoadQueue& queue);

// Told after every level integration, once the level's objects are awake and its messages sent. `loadMode` as the
// level-load operation's (0 single, 1 additive, 2 first level); `levelIndex` the loaded level's index for 0 and 2,
// -1 for additive loads; `levelPath` the data file as queued ("mainData", "level0", ...).
struct LevelLoadedInfo
{
    int loadMode;
    int levelIndex;
    std::string levelName;
    std::string levelPath;
};
typedef void LevelLoadedCallback(const LevelLoadedInfo& info);
// One listener (the shell's); null removes it.
void SetLevelLoadedCallback(LevelLoadedCallback* callback);
