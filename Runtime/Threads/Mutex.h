// Recursive mutex: the one lock type of the engine. The same thread may lock it again; each Lock needs an Unlock.
#pragma once

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken (also when the calling thread holds it already).
    bool TryLock();
    // Probes by trying to take the lock: false when that succeeded (the lock is released again at once).
    // Since the mutex is recursive, the thread that holds it sees it as not locked.
    bool IsLocked();

    // Scope guard: locks on construction, unlocks on destruction.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
