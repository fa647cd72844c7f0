// The dynamic heap's lock: a recursive mutex taken inline (one atomic exchange each way when nobody waits), and a
// scoped guard that takes it only when another thread could be inside the heap. While the process has a single
// thread a lock excludes nobody, so it is skipped; the system heap does the same.
#pragma once

#include <atomic>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define CORVANE_HAS_SINGLE_THREADED_FLAG 1
#endif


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

// Recursive: the owning thread may lock again (each Lock needs an Unlock). Waiters sleep on the state word.
class HeapMutex
{
public:
    HeapMutex() = default;
    HeapMutex(const HeapMutex&) = delete;
    HeapMutex& operator=(const HeapMutex&) = delete;

    void Lock()
    {
        const void* self = ThreadTag();
        // Only this thread ever stores its own tag, so a stale value can never look like ours.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        int expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }
    void Unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kContended)
            m_State.notify_one();
    }

private:
    enum
    {
        kFree,
        kLocked,
        kContended, // locked, and a thread may be sleeping on it
    };
    static const void* ThreadTag()
    {
        static thread_local char tag;
        return &tag;
    }
    void LockContended()
    {
        // A short spin first: the heap's critical sections are a few dozen instructions.
        for (int spin = 0; spin < 64; ++spin)
        {
            int expected = kFree;
            if (m_State.load(std::memory_order_relaxed) == kFree &&
                m_State.compare_exchange_weak(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // Marked contended so that the holder's unlock wakes a sleeper; whoever takes it this way keeps the mark,
        // which at worst costs one needless wake-up.
        while (m_State.exchange(kContended, std::memory_order_acquire) != kFree)
            m_State.wait(kContended, std::memory_order_relaxed);
    }

    std::atomic<int> m_State{kFree};
    std::atomic<const void*> m_Owner{nullptr};
    int m_Depth = 0; // touched by the owner only
};

class HeapLock
{
public:
    // wanted: whether the operation needs exclusion at all (the heap's locking flag, or a list change).
    HeapLock(HeapMutex& mutex, bool wanted) : m_Mutex(mutex), m_Locked(wanted && OtherThreadsMayRun())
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
    HeapMutex& m_Mutex;
    bool m_Locked;
};
