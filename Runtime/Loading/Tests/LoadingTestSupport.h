// What the loading tests share: a small asset that records where it was read and in which order it was woken, a
// recorder installed as the player loop's level integration steps, and a fixture with a persistent manager, the
// manager stand-ins, PreloadData and files made by the data builder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameManagers/Tests/ManagerFileTest.h"
#include "Runtime/Threads/Thread.h"

enum
{
    CLASS_LoadTestAsset = 217,
};

// A name and one reference. Records whether it was read on the loading queue's thread and appends its name to
// WakeOrder() when woken on the main thread, after sleeping AwakeDelaySeconds() (to make waking take time).
class LoadTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(LoadTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LoadTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}

    void AwakeAfterLoad(AwakeMode mode) override;
    void AwakeAfterLoadOnLoadingThread() override;

    PPtr<Object> m_Ref;

    std::vector<int> awakeModes;
    bool readOnLoadingQueueThread = false;

    static std::vector<std::string>& WakeOrder();
    static double& AwakeDelaySeconds();
};

// One call of an integration step of the player loop.
struct IntegrationCall
{
    int loadMode;
    int levelIndex;
    std::string levelPath;
    // Class IDs of the objects handed over, in the queue's bucket order.
    std::vector<int> classIDs;
    bool onMainThread;
};

// Installs recorders for the three integration steps (and for level resolution, which answers from
// LevelPathTable()): each records its call, runs IntegrationHook() if set, then enters and wakes the objects.
void InstallIntegrationRecorder();
std::vector<IntegrationCall>& IntegrationCalls();
std::function<void(AwakeFromLoadQueue&)>& IntegrationHook();
// Level name -> (level file, shared-asset file, index) for the recorded resolver.
struct LevelPaths
{
    std::string name;
    std::string levelPath;
    std::string assetPath;
    int index;
};
std::vector<LevelPaths>& LevelPathTable();

class LoadingTest : public ManagerFileTest
{
protected:
    void RegisterMoreManagerClasses() override;
    void SetUp() override;
    void TearDown() override;

    // Builds the description into the test folder under `name` (found by that relative name).
    void BuildFile(const std::string& name, const std::string& description);
    // The loaded LoadTestAsset with the name, or null.
    static LoadTestAsset* FindAsset(const std::string& name);
    // How many live objects derive from the class.
    static int CountObjects(int classID);
};
