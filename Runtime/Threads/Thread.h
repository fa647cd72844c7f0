// The engine's thread: every thread the engine starts goes through this class, so that each one gets its
// per-thread memory set-up, a name for messages and a priority on the engine's scale.
#pragma once

#include <cstddef>
#include <pthread.h>

typedef pthread_t ThreadID;

// Priorities on the engine's scale; 3 is treated as normal.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// Installed by the memory manager: run on every engine thread before its entry function (with the size of the
// thread's temporary stack, 0 for the default of 64 KB) and after it.
typedef void (*ThreadMemoryInitializeFunc)(size_t tempStackSize);
typedef void (*ThreadMemoryCleanupFunc)();
void SetThreadMemoryHooks(ThreadMemoryInitializeFunc initialize, ThreadMemoryCleanupFunc cleanup);

class Thread
{
public:
    typedef int (*EntryFunc)(void* userData);

    Thread();
    // A thread still running is asked to quit and joined, so no thread outlives the object that owns it.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the entry function on a new thread. stackSize 0 takes the platform default; processor is a hint
    // (-1 for none) that is stored only. False, with a message, when the thread is running already or
    // cannot be created.
    bool Run(EntryFunc entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Asks the thread to quit (when signalQuit) and waits until it has ended. Returns 0.
    int WaitForExit(bool signalQuit = true);

    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST); }
    // Polled by entry functions that loop until they are told to stop.
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_SEQ_CST); }
    void SignalQuit() { __atomic_store_n(&m_QuitRequested, true, __ATOMIC_SEQ_CST); }

    // Stored at once; applied to the running thread when it differs from the stored one, and at start.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // The name is used in messages only. The text must outlive the thread (a literal, as a rule).
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    int GetProcessorHint() const { return m_ProcessorHint; }
    // The scheduling priority the thread had when it was created.
    int GetDefaultPriority() const { return m_DefaultPriority; }

    static void Sleep(double seconds);
    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID thread);
    static bool CurrentThreadIsMainThread();

    // The operating-system priority for an engine priority on a policy with the given range and default.
    static int ComputeSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority);
    // Splits a sleep into whole seconds and nanoseconds at microsecond resolution (negative times sleep 0).
    static void SplitSleepTime(double seconds, long& wholeSeconds, long& nanoseconds);

private:
    bool Create(size_t stackSize);
    void Join();
    void ApplyPriority();
    static void* RunThreadWrapper(void* thread);

    // Written by the owning thread only, except m_Running (cleared by the thread itself at its end) and
    // m_QuitRequested (read by the thread).
    ThreadID m_Thread{};
    bool m_HasHandle = false;
    int m_DefaultPriority = 0;
    int m_ProcessorHint = -1;
    void* m_UserData = nullptr;
    EntryFunc m_EntryFunc = nullptr;
    bool m_Running = false;
    bool m_QuitRequested = false;
    int m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};
