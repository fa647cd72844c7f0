// Main-thread identity, kept apart from the thread class so that logging can use it from the lowest layer.
#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>
#include <thread>

namespace
{
std::atomic<std::thread::id> g_MainThread{std::this_thread::get_id()};
}

void SetCurrentThreadAsMainThread()
{
    g_MainThread.store(std::this_thread::get_id());
}

bool CurrentThreadIsMainThread()
{
    return g_MainThread.load() == std::this_thread::get_id();
}
