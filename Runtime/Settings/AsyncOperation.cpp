// AsyncOperation: shared ownership and the waiting coroutine's slot.
#include "Runtime/Settings/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"

AsyncOperation::~AsyncOperation()
{
}

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    // Only the instance ID is kept, so a behaviour destroyed before the operation finishes is
    // found missing at invoke time instead of leaving a dangling pointer.
    m_CoroutineBehaviourInstanceID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared before the calls: a callback that starts another wait on this operation gets a fresh slot.
    CoroutineCallback* callback = m_CoroutineCallback;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    const int behaviourID = m_CoroutineBehaviourInstanceID;
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineBehaviourInstanceID = 0;

    // When the behaviour no longer exists the callback is skipped, but the clean-up below still
    // runs with the user data.
    if (Object* behaviour = InstanceIDToObject(behaviourID))
        callback(behaviour, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutineCallback()
{
    // With no callback stored, nothing runs, even if a clean-up pointer was set.
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineBehaviourInstanceID = 0;
    if (cleanup != nullptr)
        cleanup(userData);
}
