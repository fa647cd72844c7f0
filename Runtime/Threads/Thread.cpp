/*
 * Runs engine threads on pthreads. Run clears the quit flag, stores the entry and user data, sets
 * m_Running and calls Create. Create starts RunThreadWrapper with this object, records the new
 * thread's scheduling priority as its default, and applies any engine priority other than normal.
 * The wrapper brackets the entry function with the global memory hooks and clears m_Running
 * itself. WaitForExit can signal quit before it joins. Join keeps the handle when a thread tries
 * to join itself, and the static helpers map engine priorities onto a policy's range and split
 * sleep times.
 */
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <sched.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// These are atomics because each new thread reads them in the wrapper, while SetThreadMemoryHooks
// may be called from another thread.
std::atomic<ThreadMemoryInitializeFunc> g_MemoryInitialize{nullptr};
std::atomic<ThreadMemoryCleanupFunc> g_MemoryCleanup{nullptr};

const char* NameForMessages(const char* name)
{
    return name ? name : "";
}
} // namespace

void SetThreadMemoryHooks(ThreadMemoryInitializeFunc initialize, ThreadMemoryCleanupFunc cleanup)
{
    g_MemoryInitialize.store(initialize);
    g_MemoryCleanup.store(cleanup);
}

Thread::Thread() = default;

Thread::~Thread()
{
    // Quit is signalled before the join, but an entry that never polls IsQuitSignaled keeps the
    // destructor blocked until it returns.
    if (m_HasHandle)
        WaitForExit(true);
}

bool Thread::Run(EntryFunc entry, void* userData, size_t stackSize, int processor)
{
    if (IsRunning())
    {
        ErrorString(FormatString("Thread '%s' is already running", NameForMessages(m_Name)));
        return false;
    }
    // A thread that ended on its own but was never joined still holds its resources.
    if (m_HasHandle)
        Join();

    m_QuitRequested = false;
    m_EntryFunc = entry;
    m_UserData = userData;
    m_ProcessorHint = processor;
    // This is set before pthread_create, so IsRunning is already true when the thread starts, and
    // the wrapper's clearing at its end cannot be followed by this store.
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);
    if (!Create(stackSize))
    {
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
        return false;
    }
    return true;
}

bool Thread::Create(size_t stackSize)
{
    // Reset so that a failed creation leaves 0 instead of the previous thread's value.
    m_DefaultPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        // Below the system minimum the creation itself would fail.
        if (stackSize < (size_t)PTHREAD_STACK_MIN)
            stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    int error = pthread_create(&m_Thread, &attributes, RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        ErrorString(FormatString("Failed to create thread '%s' (error %d)", NameForMessages(m_Name), error));
        return false;
    }
    // Set only after success, so Join and the destructor never join a handle that was not created.
    m_HasHandle = true;

    int policy = 0;
    sched_param parameters{};
    // The new thread may already be running here. If the query fails, m_DefaultPriority stays 0.
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    // Normal maps to the default priority, so there is nothing to apply.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    if (ThreadMemoryInitializeFunc initialize = g_MemoryInitialize.load())
        initialize(0);

    // m_EntryFunc and m_UserData were written before pthread_create, which orders those writes
    // before this read.
    int result = thread->m_EntryFunc(thread->m_UserData);

    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    if (ThreadMemoryCleanupFunc cleanup = g_MemoryCleanup.load())
        cleanup();
    // Join passes null for the result, so this value is discarded.
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

int Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    Join();
    // After a refused self-join the thread still runs: only a joined thread is known to have stopped.
    if (!m_HasHandle)
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
    // The entry function's result is not passed on.
    return 0;
}

void Thread::Join()
{
    // pthread_join on the calling thread cannot succeed, so the attempt is reported instead of
    // made.
    if (m_HasHandle && pthread_equal(m_Thread, pthread_self()))
    {
        ReportMessage(FormatString("***Thread '%s' tried to join itself!***", NameForMessages(m_Name)).c_str(), 0, "",
                      107, kModeError);
        // Joining would fail and dropping the handle would leak the thread: keep it for its real owner.
        return;
    }
    if (!m_HasHandle)
        return;
    int error = pthread_join(m_Thread, nullptr);
    if (error != 0)
        ReportMessage(FormatString("Error joining threads: %d", error).c_str(), 0, "", 114, kModeError);
    // The handle is cleared even when pthread_join failed, so a later Join does not retry it.
    m_HasHandle = false;
    m_Thread = ThreadID{};
}

void Thread::SetPriority(int priority)
{
    // An unchanged priority returns early without any system call.
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (IsRunning() && m_HasHandle)
        ApplyPriority();
}

int Thread::ComputeSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
    case kLowPriority:
        return minimum;
    case kBelowNormalPriority:
        // Halfway between the minimum and the default, rounded down: on 15..47 with default 31
        // this gives 23.
        return minimum + (defaultPriority - minimum) / 2;
    case kHighPriority:
        return maximum;
    // Normal and any value without a case, such as 3, keep the default.
    default:
        return defaultPriority;
    }
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        ReportMessage("pthread_getschedparam(m_Thread, &policy, &param)", 0, "", 137, kModeError);

    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    int target = ComputeSchedulingPriority(m_Priority, minimum, maximum, m_DefaultPriority);
    // An unchanged value is not set again.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    if (pthread_setschedparam(m_Thread, policy, &parameters) != 0)
        ReportMessage("pthread_setschedparam(m_Thread, policy, &param)", 0, "", 174, kModeError);
}

void Thread::SplitSleepTime(double seconds, long& wholeSeconds, long& nanoseconds)
{
    // Written as !(seconds > 0.0) so that NaN takes this branch along with zero and negative
    // times.
    if (!(seconds > 0.0))
    {
        wholeSeconds = 0;
        nanoseconds = 0;
        return;
    }
    double whole = std::floor(seconds);
    // Huge and infinite values would overflow the cast to long, so they are clamped to LONG_MAX
    // seconds.
    if (whole >= (double)LONG_MAX)
    {
        wholeSeconds = LONG_MAX;
        nanoseconds = 0;
        return;
    }
    wholeSeconds = (long)whole;
    // Truncates to whole microseconds before scaling: 1.25 gives 0.25 * 1e6 = 250000, times 1000
    // is 250000000 ns. The fraction is below 1, so tv_nsec stays below one second.
    nanoseconds = (long)((seconds - whole) * 1000000.0) * 1000;
}

void Thread::Sleep(double seconds)
{
    timespec request;
    long wholeSeconds = 0;
    long nanoseconds = 0;
    SplitSleepTime(seconds, wholeSeconds, nanoseconds);
    request.tv_sec = wholeSeconds;
    request.tv_nsec = nanoseconds;
    timespec remaining;
    // A signal cuts the sleep short; sleep the rest so that callers get at least what they asked for.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID thread)
{
    return pthread_equal(thread, pthread_self()) != 0;
}

bool Thread::CurrentThreadIsMainThread()
{
    // Qualified with :: so that it calls the global function and does not recurse into this static
    // member.
    return ::CurrentThreadIsMainThread();
}
