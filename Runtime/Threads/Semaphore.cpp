#include "Runtime/Threads/Semaphore.h"

#include <cerrno>
#include <ctime>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// The line numbers are part of the message contract that log readers match on.
enum
{
    kLineOpen = 36,
    kLineClose = 46,
    kLineWait = 56,
    kLinePost = 66,
};

void ReportSemaphoreFailure(const char* verb, int error, int line)
{
    ReportMessage(FormatString("Failed to %s a semaphore (errno:%d)\n", verb, error).c_str(), 0, "", line, kModeError);
}
} // namespace

void Semaphore::Create()
{
    if (m_Created)
        return;
    int error = pthread_mutex_init(&m_Lock, nullptr);
    if (error != 0)
    {
        ReportSemaphoreFailure("open", error, kLineOpen);
        return;
    }
    m_Count = 0;
    m_Head = m_Tail = nullptr;
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    // Destroying a semaphore that still has sleepers would strand them; it is a caller bug, reported, not hidden.
    pthread_mutex_lock(&m_Lock);
    bool busy = m_Head != nullptr;
    pthread_mutex_unlock(&m_Lock);
    if (busy)
    {
        ReportSemaphoreFailure("close", EBUSY, kLineClose);
        return;
    }
    int error = pthread_mutex_destroy(&m_Lock);
    if (error != 0)
    {
        ReportSemaphoreFailure("close", error, kLineClose);
        return;
    }
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    Wait(nullptr);
}

bool Semaphore::WaitForSignal(double timeoutSeconds)
{
    if (!(timeoutSeconds > 0.0))
        return TryWaitForSignal();
    // The deadline on the monotonic clock, so that a change of the wall clock neither cuts nor stretches the wait.
    // Longer timeouts (infinity included) wait about thirty years: the fraction must come from the capped value, or
    // the nanoseconds overflow, the timed wait refuses the deadline at once and the waiter spins holding the lock.
    const double capped = timeoutSeconds >= 1.0e9 ? 1.0e9 : timeoutSeconds;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double whole = double(long(capped));
    deadline.tv_sec += time_t(whole);
    deadline.tv_nsec += long((capped - whole) * 1.0e9);
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return Wait(&deadline);
}

bool Semaphore::Wait(const timespec* deadline)
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("wait on", EINVAL, kLineWait);
        return false;
    }
    pthread_mutex_lock(&m_Lock);
    if (m_Count > 0 && m_Head == nullptr)
    {
        --m_Count;
        pthread_mutex_unlock(&m_Lock);
        return true;
    }

    Waiter waiter;
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    int error = pthread_cond_init(&waiter.condition, &attributes);
    pthread_condattr_destroy(&attributes);
    if (error != 0)
    {
        pthread_mutex_unlock(&m_Lock);
        ReportSemaphoreFailure("wait on", error, kLineWait);
        return false;
    }
    waiter.signalled = false;
    waiter.next = nullptr;
    if (m_Tail)
        m_Tail->next = &waiter;
    else
        m_Head = &waiter;
    m_Tail = &waiter;

    while (!waiter.signalled)
    {
        if (deadline == nullptr)
        {
            pthread_cond_wait(&waiter.condition, &m_Lock);
            continue;
        }
        if (pthread_cond_timedwait(&waiter.condition, &m_Lock, deadline) == ETIMEDOUT && !waiter.signalled)
        {
            Unlink(waiter);
            break;
        }
    }
    const bool signalled = waiter.signalled;
    pthread_mutex_unlock(&m_Lock);
    pthread_cond_destroy(&waiter.condition);
    return signalled;
}

void Semaphore::Unlink(Waiter& waiter)
{
    // Signal unlinks whom it wakes, so a waiter that timed out unsignalled is still queued.
    Waiter* previous = nullptr;
    for (Waiter* current = m_Head; current != nullptr; previous = current, current = current->next)
    {
        if (current != &waiter)
            continue;
        if (previous != nullptr)
            previous->next = waiter.next;
        else
            m_Head = waiter.next;
        if (m_Tail == &waiter)
            m_Tail = previous;
        return;
    }
}

bool Semaphore::TryWaitForSignal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("wait on", EINVAL, kLineWait);
        return false;
    }
    pthread_mutex_lock(&m_Lock);
    bool taken = m_Count > 0 && m_Head == nullptr;
    if (taken)
        --m_Count;
    pthread_mutex_unlock(&m_Lock);
    return taken;
}

void Semaphore::Signal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("post to", EINVAL, kLinePost);
        return;
    }
    pthread_mutex_lock(&m_Lock);
    if (Waiter* head = m_Head)
    {
        m_Head = head->next;
        if (!m_Head)
            m_Tail = nullptr;
        head->signalled = true;
        // Signalled under the lock: the waiter owns the condition and destroys it as soon as it runs again.
        pthread_cond_signal(&head->condition);
    }
    else
    {
        ++m_Count;
    }
    pthread_mutex_unlock(&m_Lock);
}

int Semaphore::GetWaitingThreadCount()
{
    if (!m_Created)
        return 0;
    pthread_mutex_lock(&m_Lock);
    int count = 0;
    for (Waiter* waiter = m_Head; waiter; waiter = waiter->next)
        ++count;
    pthread_mutex_unlock(&m_Lock);
    return count;
}
