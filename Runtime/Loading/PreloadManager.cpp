// PreloadManager: the loading thread's loop, the main thread's steps, waiting, stopping, and the process-wide
// instance with the level-load entry points.
#include "Runtime/Loading/PreloadManager.h"

#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
PreloadManager* gPreloadManager = nullptr;

// How long a blocking wait sleeps when there is nothing to wake yet.
const double kWaitPollSeconds = 0.02;
// How long Stop sleeps between the forced steps that let the loading thread finish.
const double kStopPollSeconds = 0.01;
} // namespace

PreloadManager::PreloadManager(size_t loadingThreadStackSize) : m_StackSize(loadingThreadStackSize)
{
    m_Thread.SetName("CorvanePreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

int PreloadManager::IntegrationBudgetForPriority(int priority)
{
    switch (priority)
    {
    case kLowPriority:
        return 2;
    case kBelowNormalPriority:
        return 4;
    case kNormalPriority:
        return 10;
    case kHighPriority:
        return 50;
    default:
        return 4;
    }
}

int PreloadManager::GetIntegrationBudgetMilliseconds() const
{
    return IntegrationBudgetForPriority(m_Thread.GetPriority());
}

void PreloadManager::SetThreadPriority(int priority)
{
    // Thread::SetPriority keeps a value for the thread's start; the loading queue's rule is that a priority set
    // while no loading thread runs has no effect at all.
    if (m_Thread.IsRunning())
        m_Thread.SetPriority(priority);
}

bool PreloadManager::IsLoadingThread() const
{
    return m_HasLoadingThreadID.load(std::memory_order_acquire) && Thread::EqualsCurrentThreadID(m_LoadingThreadID);
}

int PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return int(m_Queue.size());
}

int PreloadManager::GetFinishedCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return int(m_Finished.size());
}

// The loading thread

int PreloadManager::LoadingThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->LoadingThreadLoop();
    return 0;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(best));
    m_CurrentOperation = operation;
    return operation;
}

void PreloadManager::LoadingThreadLoop()
{
    m_LoadingThreadID = Thread::GetCurrentThreadID();
    m_HasLoadingThreadID.store(true, std::memory_order_release);
    // Objects read here may make managed objects.
    GetScriptingHost().AttachThreadIfNotMain();

    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueMutex.Lock();
        PreloadManagerOperation* operation = TakeNextOperation();
        m_QueueMutex.Unlock();
        if (operation == nullptr)
        {
            // Woken by the next operation queued, or by Stop. (Polling the queue instead would leave each load
            // that arrives at an idle thread waiting for up to a poll period.)
            m_WorkSemaphore.WaitForSignal();
            continue;
        }

        m_PerformMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_WaitingOperation.store(operation, std::memory_order_seq_cst);
            // Released while waiting, so the main thread's queries do not see the wait as loading work of ours;
            // the current operation still marks it as in progress.
            m_PerformMutex.Unlock();
            m_IntegrationSemaphore.WaitForSignal();
            m_PerformMutex.Lock();
        }
        m_QueueMutex.Lock();
        m_Finished.push_back(operation);
        m_CurrentOperation = nullptr;
        m_QueueMutex.Unlock();
        m_PerformMutex.Unlock();
    }

    GetScriptingHost().DetachCurrentThread();
    m_HasLoadingThreadID.store(false, std::memory_order_release);
}

// The main thread

void PreloadManager::StartLoadingThread()
{
    if (m_Thread.Run(&PreloadManager::LoadingThreadEntry, this, m_StackSize))
        return;
    // Nothing would ever take the queued operations, and a blocking wait for them would never end: they are
    // dropped, so that whoever waits for them sees them unfinished and can fail.
    const int dropped = DropQueued();
    ErrorString(FormatString("The loading thread '%s' could not be started; %d queued loading operation(s) dropped",
                             m_Thread.GetName(), dropped));
}

void PreloadManager::UpdatePreloadingSingleStep(bool forced)
{
    UpdatePreloadingSingleStep(forced, true);
}

void PreloadManager::UpdatePreloadingSingleStep(bool forced, bool mayStartThread)
{
    if (mayStartThread && !m_Thread.IsRunning())
    {
        bool queued;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            queued = !m_Queue.empty();
        }
        if (queued)
            StartLoadingThread();
    }

    IntegratePendingTextureUploads();
    SubstanceSystem* substances = GetSubstanceSystem();
    if (substances != nullptr && !substances->IsIdle())
        substances->Update(forced);

    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateThreadedObjects(float(GetIntegrationBudgetMilliseconds()) / 1000.0f);

    PreloadManagerOperation* waiting = m_WaitingOperation.load(std::memory_order_seq_cst);
    if (waiting != nullptr && (forced || waiting->GetAllowSceneActivation()))
    {
        m_WaitingOperation.store(nullptr, std::memory_order_seq_cst);
        m_IntegratingOperation = waiting;
        waiting->IntegrateMainThread();
        m_IntegratingOperation = nullptr;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }

    ReleaseFinished();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_CurrentOperation != nullptr)
            mustComplete = mustComplete || m_CurrentOperation->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdatePreloadingSingleStep(false);
}

void PreloadManager::WaitForAllOperations()
{
    if (!IsLoadingOrQueued())
        return;
    if (m_IntegratingOperation != nullptr)
    {
        ErrorString("Waiting for all loading operations from within the main-thread step of one of them would never "
                    "end; the wait is skipped");
        return;
    }
    do
    {
        // Forced: an operation holding back its scene activation would otherwise keep the loading thread waiting
        // for its main-thread step, and this wait would never end.
        UpdatePreloadingSingleStep(true);
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr || !manager->HasThreadedObjectsToIntegrate())
            Thread::Sleep(kWaitPollSeconds);
    } while (IsLoadingOrQueued());
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_PerformMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

std::vector<PreloadManagerOperation*> PreloadManager::TakeAll(std::vector<PreloadManagerOperation*>& list)
{
    std::vector<PreloadManagerOperation*> taken;
    Mutex::AutoLock lock(m_QueueMutex);
    taken.swap(list);
    return taken;
}

void PreloadManager::ReleaseFinished()
{
    // Outside the lock: a callback may queue again or ask the manager.
    for (PreloadManagerOperation* operation : TakeAll(m_Finished))
    {
        operation->InvokeCoroutineCallback();
        operation->Release();
    }
}

int PreloadManager::DropQueued()
{
    const std::vector<PreloadManagerOperation*> queued = TakeAll(m_Queue);
    for (PreloadManagerOperation* operation : queued)
    {
        operation->CleanupCoroutineCallback();
        operation->Release();
    }
    return int(queued.size());
}

void PreloadManager::Stop()
{
    if (m_IntegratingOperation != nullptr)
    {
        ErrorString("The loading queue cannot be stopped from within the main-thread step of one of its operations; it "
                    "keeps running");
        return;
    }
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    // The loading thread finishes the operation it is on; forced steps run its main-thread part. No step may start
    // a new loading thread here, or the queued operations would be performed instead of dropped.
    while (m_Thread.IsRunning())
    {
        UpdatePreloadingSingleStep(true, false);
        Thread::Sleep(kStopPollSeconds);
    }
    m_Thread.WaitForExit(true);
    ReleaseFinished();
    DropQueued();
    Mutex::AutoLock lock(m_QueueMutex);
    m_Finished.clear();
}

// The instance and the level-load entry points

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void DeletePreloadManager()
{
    if (gPreloadManager == nullptr)
        return;
    gPreloadManager->Stop();
    // Stop was refused: the loading thread still runs and waits for this step.
    if (gPreloadManager->IsInMainThreadStep())
        return;
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

void StopPreloadManager()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->Stop();
}

PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& assetPath,
                                                int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    if (loadMode < PreloadLevelOperation::kLoadLevel || loadMode > PreloadLevelOperation::kLoadFirstLevel)
    {
        ErrorString(FormatString("Unknown level load mode %d for '%s'", loadMode, levelPath.c_str()));
        return nullptr;
    }
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(levelPath, assetPath, levelIndex, loadMode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* CreateLevelLoadOperationForLevel(const std::string& levelName, int levelIndex, bool additive,
                                                        bool mustCompleteNextFrame)
{
    const LevelIntegrationFunctions& integration = GetLevelIntegrationFunctions();
    if (integration.getLevelPaths == nullptr)
    {
        ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because no level resolver is installed",
                                 levelName.c_str(), levelIndex));
        return nullptr;
    }
    std::string levelPath;
    std::string assetPath;
    int resolvedIndex = -1;
    if (!integration.getLevelPaths(levelName, levelIndex, levelPath, assetPath, resolvedIndex))
        return nullptr;
    return CreateLevelLoadOperation(levelPath, assetPath, resolvedIndex,
                                    additive ? PreloadLevelOperation::kLoadLevelAdditive
                                             : PreloadLevelOperation::kLoadLevel,
                                    mustCompleteNextFrame);
}
