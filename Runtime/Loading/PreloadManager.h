// PreloadManager: the process-wide loading queue and its one loading thread ("CorvanePreload"). Operations are
// performed on the loading thread in order of priority; what they read is woken on the main thread a time budget
// per frame; an operation with a main-thread step hands itself to the main thread and the loading thread waits
// until that step has run. Finished operations get their completion callback and are released on the main thread.
//
// Threads and locks. Lock order: the perform lock before the queue lock. The main thread never takes the perform
// lock (it only tests it) and holds the queue lock only for list edits and flag reads.
// - queue lock: the queue, the finished list and the current operation;
// - perform lock: held by the loading thread while it performs an operation (released while it waits for the
//   main-thread step);
// - the waiting operation is written by the loading thread and read and cleared by the main thread (atomic), the
//   integration semaphore is posted by the main thread once that operation's main-thread step has returned;
// - the idle loading thread sleeps on the work semaphore, which every queued operation and Stop post.
// Everything else is the main thread's.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PreloadManagerOperation;
class PreloadLevelOperation;

class PreloadManager
{
public:
    enum
    {
        kLoadingThreadStackSize = 512 * 1024,
    };

    // Tests may ask for another stack size (one that cannot be had shows the start failure).
    explicit PreloadManager(size_t loadingThreadStackSize = kLoadingThreadStackSize);
    // Stops the loading thread and drops what is still queued.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation and appends it to the queue. Any thread.
    void AddToQueue(PreloadManagerOperation* operation);

    // The player loop's step, once per frame on the main thread: a blocking wait when an operation must complete
    // next frame, one step otherwise.
    void UpdatePreloading();
    // One main-thread step: starts the loading thread when work is queued, uploads textures, wakes loaded objects
    // within the budget, runs a handed-over operation's main-thread step (unless it holds back its scene
    // activation and the step is not forced) and releases finished operations.
    void UpdatePreloadingSingleStep(bool forced);
    // Blocks the main thread until nothing is queued or being performed. Its steps are forced, so an operation
    // whose scene activation is off is integrated too: a blocking wait always ends. Refused (reported) from inside an
    // operation's main-thread step, which the loading thread is waiting for.
    void WaitForAllOperations();
    // True while an operation is queued or being performed (waiting for its main-thread step included).
    bool IsLoadingOrQueued();
    // Stops the loading thread after its current operation (whose main-thread step is forced through), releases
    // finished operations with their callbacks and drops queued ones with only their callbacks' clean-up. The
    // manager can be used again afterwards. Refused (reported) from inside an operation's main-thread step.
    void Stop();

    // The background-loading priority (0 low, 1 below normal, 2 normal, 4 high). Setting it reaches only a running
    // loading thread: before the thread has run, and after it stopped, it changes nothing.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Milliseconds per main-thread step for waking loaded objects: 2, 4, 10 or 50 by priority, 4 otherwise.
    int GetIntegrationBudgetMilliseconds() const;

    const char* GetThreadName() const { return m_Thread.GetName(); }
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    // True on the loading thread while it runs.
    bool IsLoadingThread() const;

    // Introspection for diagnostics and tests (queue lock taken).
    int GetQueuedCount();
    int GetFinishedCount();
    // The loading thread has handed an operation over and waits for its main-thread step.
    bool IsOperationWaitingForIntegration() const { return m_WaitingOperation.load() != nullptr; }
    // True while an operation's main-thread step runs (main thread).
    bool IsInMainThreadStep() const { return m_IntegratingOperation != nullptr; }

    static int IntegrationBudgetForPriority(int priority);

private:
    static int LoadingThreadEntry(void* manager);
    void LoadingThreadLoop();
    // Under the queue lock: the queued operation of highest priority (the earliest among equals), taken off the
    // queue; null when the queue is empty.
    PreloadManagerOperation* TakeNextOperation();
    void StartLoadingThread();
    void UpdatePreloadingSingleStep(bool forced, bool mayStartThread);
    // The list's operations, leaving it empty (under the queue lock).
    std::vector<PreloadManagerOperation*> TakeAll(std::vector<PreloadManagerOperation*>& list);
    void ReleaseFinished();
    // Cancels the completion callbacks of the queued operations and releases them (main thread); how many.
    int DropQueued();

    Thread m_Thread;
    size_t m_StackSize;
    Semaphore m_IntegrationSemaphore;
    // Posted once for each operation queued and by Stop; the idle loading thread sleeps on it.
    Semaphore m_WorkSemaphore;
    Mutex m_QueueMutex;
    Mutex m_PerformMutex;

    // Guarded by the queue lock.
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_CurrentOperation = nullptr;

    // Handed from the loading thread to the main thread.
    std::atomic<PreloadManagerOperation*> m_WaitingOperation{nullptr};
    // The operation whose main-thread step runs now (main thread only): the loading thread waits for that step, so a
    // blocking wait or a stop asked for from inside it could never end.
    PreloadManagerOperation* m_IntegratingOperation = nullptr;
    // Written by the loading thread at its start, for IsLoadingThread.
    std::atomic<bool> m_HasLoadingThreadID{false};
    ThreadID m_LoadingThreadID{};
};

// The manager, created on first use (main thread).
PreloadManager& GetPreloadManager();
// Null before first use and after DeletePreloadManager.
PreloadManager* GetPreloadManagerPtr();
// Engine shut-down: stops, destroys and forgets the manager (kept when it cannot be stopped: from inside an
// operation's main-thread step).
void DeletePreloadManager();
// Application quit and before the scripting domain reloads: PreloadManager::Stop when the manager exists.
void StopPreloadManager();

// Queues a level load and returns it with one reference for the caller. Modes as PreloadLevelOperation::LoadMode;
// another mode is reported and gives null.
PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& assetPath,
                                                int levelIndex, int loadMode, bool mustCompleteNextFrame);
// The scripts' asynchronous level load: resolves the level (index -1: by name) through the installed level-path
// resolver and queues it, additive or replacing the scene. Null when the level cannot be resolved (the resolver
// has said why) or no resolver is installed (reported).
PreloadLevelOperation* CreateLevelLoadOperationForLevel(const std::string& levelName, int levelIndex, bool additive,
                                                        bool mustCompleteNextFrame);
