// Atomic add and compare-and-swap on plain 32-bit counters, each with a full barrier, and the barrier alone.
// The scheduler's counters are shared between threads only through these calls.
#pragma once

#include <cstdint>

// Adds value and returns the new value.
inline int AtomicAdd(volatile int* target, int value)
{
    return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}

inline int AtomicIncrement(volatile int* target)
{
    return AtomicAdd(target, 1);
}

inline int AtomicDecrement(volatile int* target)
{
    return AtomicAdd(target, -1);
}

// Stores newValue when *target equals expected; true when it did.
inline bool AtomicCompareExchange(volatile int* target, int newValue, int expected)
{
    return __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

inline int AtomicLoad(const volatile int* target)
{
    return __atomic_load_n(target, __ATOMIC_SEQ_CST);
}

inline void AtomicStore(volatile int* target, int value)
{
    __atomic_store_n(target, value, __ATOMIC_SEQ_CST);
}

// Orders every load and store before it against every one after it.
inline void FullMemoryBarrier()
{
#if defined(__SANITIZE_THREAD__)
    // The race detector does not model fences; a read-modify-write on a shared word orders the same way for it.
    static volatile int s_BarrierWord = 0;
    __atomic_fetch_add(&s_BarrierWord, 0, __ATOMIC_SEQ_CST);
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}
