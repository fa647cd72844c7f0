// PreloadLevelOperation: one level load of the loading queue. On the loading thread it reads the level's preload
// list and shared assets (woken on the main thread a budget at a time while it waits), then the level file's
// objects into its own awake queue; on the main thread it hands that queue to the player loop's integration step
// for its load mode.
//
// Threads: the paths, index, mode and lists are written at creation and by the loading thread in Perform, and read
// by the main thread only after the queue has handed the operation over. Progress, priority, the activation flag
// and the done flag are read across threads and are atomic; progress is written before the done flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/Loading/PreloadManagerOperation.h"

class PersistentManager;

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum LoadMode
    {
        // Replaces the running scene; every level manager of the file is read.
        kLoadLevel = 0,
        // Adds to the running scene; of the level managers only LightmapSettings is read.
        kLoadLevelAdditive = 1,
        // The first scene at start-up, from "mainData".
        kLoadFirstLevel = 2,
    };

    // The most the loading thread reports; the main-thread step completes the rest.
    static constexpr float kMaxLoadingThreadProgress = 0.9f;

    PreloadLevelOperation(const std::string& levelPath, const std::string& assetPath, int levelIndex, int loadMode,
                          bool mustCompleteNextFrame);

    bool IsDone() override;
    float GetProgress() override;
    int GetPriority() override;
    void SetPriority(int priority) override;
    bool GetAllowSceneActivation() override;
    void SetAllowSceneActivation(bool allow) override;

    void Perform() override;
    void IntegrateMainThread() override;
    // True when there is a level file to integrate.
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    const std::string& GetLevelPath() const { return m_LevelPath; }
    const std::string& GetAssetPath() const { return m_AssetPath; }
    int GetLevelIndex() const { return m_LevelIndex; }
    int GetLoadMode() const { return m_LoadMode; }
    // The preload list read in Perform; emptied by the main-thread step.
    const std::vector<int32_t>& GetPreloadList() const { return m_PreloadList; }

protected:
    ~PreloadLevelOperation() override;

private:
    void ReadPreloadList(PersistentManager& manager);
    // The path IDs of the level file to read, in file order (persistent manager locked).
    void ListLevelObjects(PersistentManager& manager, std::vector<int32_t>& pathIDs);
    void SetProgress(float progress);
    // Frees the lists, then progress 1 and the done flag, in that order.
    void Finish();

    std::vector<int32_t> m_PreloadList;
    int32_t m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetPath;
    int32_t m_LoadMode;
    bool m_MustCompleteNextFrame;
    AwakeFromLoadQueue m_AwakeQueue;

    // Written on the loading thread through the persistent manager's progress record, read anywhere.
    float m_Progress = 0.0f;
    std::atomic<int32_t> m_Priority{0};
    std::atomic<bool> m_AllowSceneActivation{true};
    std::atomic<bool> m_Done{false};
};
