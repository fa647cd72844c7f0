// Counting semaphore, created with count 0, that wakes its waiters strictly in the order they began to wait.
// The job scheduler relies on that order: workers sleep on one shared semaphore and are woken first come first.
#pragma once

#include <pthread.h>
#include <time.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Both are idempotent. A semaphore that is not created logs every call made on it and otherwise ignores it.
    void Create();
    void Destroy();

    // Takes one signal, sleeping until there is one.
    void WaitForSignal();
    // The same, giving up after the timeout (seconds; 0 or less does not sleep). True when a signal was taken. A
    // waiter that gives up leaves the queue: the signal it did not wait for goes to the next waiter or is stored.
    bool WaitForSignal(double timeoutSeconds);
    // Takes one signal when one is available without waiting; true when it did.
    bool TryWaitForSignal();
    // Wakes the longest-waiting thread, or stores the signal when nobody waits.
    void Signal();

    bool IsCreated() const { return m_Created; }
    // Threads asleep in WaitForSignal right now.
    int GetWaitingThreadCount();

private:
    // Every waiter sleeps on its own condition, so Signal wakes exactly the head of the queue.
    struct Waiter
    {
        pthread_cond_t condition;
        bool signalled;
        Waiter* next;
    };

    // Takes a signal, sleeping until there is one or until the deadline (monotonic clock; null: none).
    bool Wait(const timespec* deadline);
    // Takes a waiter out of the queue (m_Lock held).
    void Unlink(Waiter& waiter);

    // Guarded by m_Lock: the stored signal count and the queue of waiters (oldest first).
    pthread_mutex_t m_Lock;
    int m_Count = 0;
    Waiter* m_Head = nullptr;
    Waiter* m_Tail = nullptr;
    bool m_Created = false;
};
