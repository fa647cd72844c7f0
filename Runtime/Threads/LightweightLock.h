// A lock that costs one atomic add when uncontended and sleeps on a semaphore otherwise.
// Not recursive; contended lockers get the lock in the order they arrived (the semaphore is first come first served).
#pragma once

#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Semaphore.h"

class LightweightLock
{
public:
    void Lock()
    {
        if (AtomicIncrement(&m_Counter) != 1)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (AtomicDecrement(&m_Counter) != 0)
            m_Semaphore.Signal();
    }

private:
    // 0 when free; otherwise the holder plus the number of threads waiting.
    volatile int m_Counter = 0;
    Semaphore m_Semaphore;
};
