// The dynamic heap's scoped lock: takes the heap's recursive mutex only when another thread could be inside it.
// While the process has a single thread a lock excludes nobody, so it is skipped; the system heap does the same.
#pragma once

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define CORVANE_HAS_SINGLE_THREADED_FLAG 1
#endif

#include "Runtime/Threads/Mutex.h"

// False only while the calling thread is certainly the process's only thread. The C library clears its flag before
// a second thread starts, so a thread that reads true cannot be overtaken by another one until it starts that
// thread itself. Where the library has no such flag every lock is taken.
inline bool OtherThreadsMayRun()
{
#ifdef CORVANE_HAS_SINGLE_THREADED_FLAG
    return __libc_single_threaded == 0;
#else
    return true;
#endif
}

class HeapLock
{
public:
    // wanted: whether the operation needs exclusion at all (the heap's locking flag, or a list change).
    HeapLock(Mutex& mutex, bool wanted) : m_Mutex(mutex), m_Locked(wanted && OtherThreadsMayRun())
    {
        if (m_Locked)
            m_Mutex.Lock();
    }
    ~HeapLock()
    {
        // The flag read at construction decides: the process may have gained a thread since.
        if (m_Locked)
            m_Mutex.Unlock();
    }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

private:
    Mutex& m_Mutex;
    bool m_Locked;
};
