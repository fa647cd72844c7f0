// The reference-counted base of every operation that finishes in the background (level and asset loads of the
// loading queue, user-authorization requests), with one slot for the coroutine that waits for it.
//
// Threads: the reference count changes by atomic add with a full barrier, because the loading thread and the main
// thread both hold references. The callback slot is used on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    // Called once when the operation has finished, with the waiting behaviour and the user data.
    typedef void CoroutineCallback(Object* behaviour, void* userData);
    // Called after the callback, or instead of it when the operation is dropped.
    typedef void CoroutineCleanup(void* userData);

    // The count starts at 1: the creator's reference.
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    // 0..1.
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    void Retain();
    // The last release deletes the operation.
    void Release();
    int GetRetainCount() const { return m_RefCount.load(); }

    // Stores the four (the behaviour as its instance ID, 0 for none); a null callback clears the slot.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData,
                              CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Calls the callback with the behaviour when it still exists (loading it when needed), then the clean-up (also
    // when the behaviour is gone), and clears the slot.
    void InvokeCoroutineCallback();
    // Calls only the clean-up, and clears the slot.
    void CleanupCoroutineCallback();

protected:
    // Only Release deletes: holders share the operation.
    virtual ~AsyncOperation();

private:
    std::atomic<int32_t> m_RefCount{1};
    CoroutineCallback* m_CoroutineCallback = nullptr;
    CoroutineCleanup* m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    int32_t m_CoroutineBehaviourInstanceID = 0;
};
