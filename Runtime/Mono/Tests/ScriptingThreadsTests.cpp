// Threads and the runtime: the attach table's counts and limit, and managed calls refused on unattached threads.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// This fixture adds nothing to MonoManagerTest; it only gives these tests their own suite name.
class ScriptingThreads : public MonoManagerTest
{
};

// Threads that attach, then wait until released before they detach.
class HeldThreads
{
public:
    // Starts `count` threads; returns once each has tried to attach. attached[i] tells whether thread i got in.
    void Start(int count)
    {
        attached.assign(size_t(count), false);
        for (int i = 0; i < count; ++i)
        {
            // Each thread records whether its attach succeeded and counts its attempt. It then
            // blocks until Release, so all the threads hold their table entries at the same time.
            // A thread detaches only if it got in.
            threads.emplace_back([this, i] {
                const bool got = AttachScriptingThread(GetScriptingRootDomain()) != nullptr;
                std::unique_lock<std::mutex> lock(mutex);
                attached[size_t(i)] = got;
                ++tried;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
                // The mutex is dropped before detaching, so the detach runs outside this lock.
                lock.unlock();
                if (got)
                    DetachCurrentThreadFromScripting();
            });
            // Thread i+1 is started only after thread i has tried to attach, so the attempts
            // happen in order. With five threads and a limit of four, the refused one is therefore
            // always the last, which is what the expected vector relies on.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this, i] { return tried == i + 1; });
        }
    }
    // Release must run before a HeldThreads is destroyed. A std::thread that is still joinable
    // calls std::terminate in its destructor.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    // Each entry is written under the mutex before `tried` is incremented, so it can be read
    // safely once Start has returned.
    std::vector<bool> attached;

private:
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    // The number of threads that have made their attach attempt; Start waits on it.
    int tried = 0;
    bool released = false;
};
} // namespace

TEST_F(ScriptingThreads, AFifthThreadIsRefused)
{
    HeldThreads held;
    held.Start(5);
    EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), held.attached);
    held.Release();
    // The table is empty again: a new thread gets in.
    bool got = false;
    std::thread([&] {
        got = AttachScriptingThread(GetScriptingRootDomain()) != nullptr;
        DetachCurrentThreadFromScripting();
    }).join();
    EXPECT_TRUE(got);
}

// Attaching twice on one thread gives a count of 2. The first detach leaves the thread attached
// with a count of 1. The second detach sets the count to 0 and leaves the thread unattached. A
// third detach finds nothing to detach and returns false.
TEST_F(ScriptingThreads, AttachesAreCountedAndTheLastDetachLeaves)
{
    std::vector<int> counts;
    std::vector<bool> flags;
    std::thread([&] {
        AttachScriptingThread(GetScriptingRootDomain());
        AttachScriptingThread(GetScriptingRootDomain());
        counts.push_back(GetScriptingThreadAttachCount());
        flags.push_back(IsScriptingThreadAttached());
        DetachCurrentThreadFromScripting();
        counts.push_back(GetScriptingThreadAttachCount());
        flags.push_back(IsScriptingThreadAttached());
        DetachCurrentThreadFromScripting();
        counts.push_back(GetScriptingThreadAttachCount());
        flags.push_back(IsScriptingThreadAttached());
        flags.push_back(DetachCurrentThreadFromScripting());
    }).join();
    EXPECT_EQ((std::vector<int>{2, 1, 0}), counts);
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), flags);
}

// The static `counter` is read before and after the call. An unchanged value shows that Count
// never ran, and exactly one refusal message must have been logged.
TEST_F(ScriptingThreads, AnUnattachedThreadCallsNothing)
{
    LoadTestAssemblies();
    ConsoleCapture::Clear();
    MonoClass* klass = GetMonoManager().FindClass("CorvaneHostTests", "Calls");
    MonoMethod* count = mono_class_get_method_from_name(klass, "Count", 0);
    MonoClassField* counter = mono_class_get_field_from_name(klass, "counter");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    int before = 0;
    mono_field_static_get_value(vtable, counter, &before);

    std::thread([&] { EXPECT_EQ(nullptr, InvokeMethodLoggingException(count, nullptr, nullptr)); }).join();
    EXPECT_EQ(1, ConsoleCapture::Count("Thread is not attached to scripting runtime"));
    int after = 0;
    mono_field_static_get_value(vtable, counter, &after);
    EXPECT_EQ(before, after);

    // The same call from an attached thread runs.
    std::thread([&] {
        // After AttachThreadIfNotMain, the same call runs and raises the counter by exactly one.
        GetScriptingHost().AttachThreadIfNotMain();
        InvokeMethodLoggingException(count, nullptr, nullptr);
        GetScriptingHost().DetachCurrentThread();
    }).join();
    mono_field_static_get_value(vtable, counter, &after);
    EXPECT_EQ(before + 1, after);
}

TEST_F(ScriptingThreads, AThreadThatEndsAttachedLeavesTheTable)
{
    // Four threads end without detaching; each of their entries must go with them, or the table fills up for good
    // (and a later thread that inherits a dead one's identity finds itself counted but not attached).
    for (int i = 0; i < kScriptingThreadTableSize; ++i)
    {
        // Each thread attaches twice, so when it ends its entry has a count of 2. It never
        // detaches.
        std::thread([] {
            AttachScriptingThread(GetScriptingRootDomain());
            AttachScriptingThread(GetScriptingRootDomain());
        }).join();
    }
    bool got = false;
    int count = 0;
    bool attached = false;
    // A new thread must start at a count of 1 and be attached, not take over a dead thread's count
    // of 2.
    std::thread([&] {
        got = AttachScriptingThread(GetScriptingRootDomain()) != nullptr;
        count = GetScriptingThreadAttachCount();
        attached = IsScriptingThreadAttached();
        DetachCurrentThreadFromScripting();
    }).join();
    EXPECT_TRUE(got);
    EXPECT_EQ(1, count);
    EXPECT_TRUE(attached);
    HeldThreads held;
    // The whole table is filled again, which proves that all four entries left by the ended
    // threads were freed.
    held.Start(kScriptingThreadTableSize);
    EXPECT_EQ(std::vector<bool>(kScriptingThreadTableSize, true), held.attached);
    held.Release();
}

TEST_F(ScriptingThreads, AnUnattachedThreadBuildingAStringArgumentCallsNothing)
{
    LoadTestAssemblies();
    ConsoleCapture::Clear();
    MonoClass* klass = GetMonoManager().FindClass("CorvaneHostTests", "Calls");
    // The result is preset to a non-null value, so a nullptr afterwards shows that Invoke ran and
    // returned null.
    MonoObject* result = reinterpret_cast<MonoObject*>(1);
    std::thread([&] {
        ScriptingInvocation invocation(klass, "CallRaiseCorvane");
        invocation.arguments.AddString("from an unattached thread");
        invocation.arguments.AddString(std::string("and another"));
        invocation.TrimArguments();
        result = invocation.Invoke();
    }).join();
    EXPECT_EQ(nullptr, result);
    // Across the two AddString calls and the Invoke, exactly one refusal message is expected.
    EXPECT_EQ(1, ConsoleCapture::Count("Thread is not attached to scripting runtime")) << ConsoleCapture::Joined();
}

TEST_F(ScriptingThreads, AnUnattachedThreadGetsNoWrapperAndCollectsNothing)
{
    LoadTestAssemblies();
    MonoManager& manager = GetMonoManager();
    ConsoleCapture::Clear();
    // The wrapper is preset to a non-null value, so a nullptr afterwards shows that
    // ManagedObjectFor ran and returned null.
    MonoObject* wrapper = reinterpret_cast<MonoObject*>(1);
    std::thread([&] {
        wrapper = GetScriptingHost().ManagedObjectFor(&manager);
        GetScriptingHost().CollectGarbage();
    }).join();
    EXPECT_EQ(nullptr, wrapper);
    EXPECT_EQ(nullptr, manager.GetCachedScriptingObject());
    // Two messages are expected, one for each of the two calls refused on the unattached thread.
    EXPECT_EQ(2, ConsoleCapture::Count("Thread is not attached to scripting runtime")) << ConsoleCapture::Joined();
    // The main thread still gets it.
    EXPECT_NE(nullptr, GetScriptingHost().ManagedObjectFor(&manager));
}
