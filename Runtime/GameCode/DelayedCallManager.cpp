// Delayed calls: scheduling, the pass that runs due calls of a stage, cancelling, and the manager's registration.
#include "Runtime/GameCode/DelayedCallManager.h"

#include <cstdlib>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Time/TimeManager.h"

IMPLEMENT_CLASS(DelayedCallManager)
IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

namespace
{
// The bubble size passed to the pool that this manager creates.
const int kPoolBubbleSize = 32768;
} // namespace

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    // The manager has no fields of its own to transfer.
    Super::Transfer(transfer);
}

template<class T>
T* DelayedCallManager::NodeAllocator<T>::allocate(size_t count)
{
    const size_t size = count * sizeof(T);
    // The multiset rebinds the allocator to its node type, so the pool is created on the first
    // allocation with blocks of one node's size.
    if (*m_Pool == nullptr)
        *m_Pool = CORVANE_NEW(MemoryPool, kMemPoolAllocId)("mempoolalloc", int(sizeof(T)), kPoolBubbleSize,
                                                            kMemPoolAllocId);
    // A request larger than one block bypasses the pool and gets an aligned allocation, with at
    // least 16-byte alignment.
    if (size > size_t((*m_Pool)->GetBlockSize()))
        return static_cast<T*>(CORVANE_MALLOC_ALIGNED(kMemPoolAllocId, size, alignof(T) > 16 ? alignof(T) : 16));
    void* block = (*m_Pool)->Allocate(size);
    // Out of memory is fatal: a block from elsewhere would later be handed to the pool as one of its own.
    if (block == nullptr)
    {
        ReportMessage("Out of memory for delayed calls", 0, __FILE__, __LINE__, kModeFatal, 0, 0);
        std::abort();
    }
    return static_cast<T*>(block);
}

template<class T>
void DelayedCallManager::NodeAllocator<T>::deallocate(T* block, size_t count)
{
    // A pool block was asked for with at most the block size; anything larger came from the label allocator.
    if (count * sizeof(T) <= size_t((*m_Pool)->GetBlockSize()))
        (*m_Pool)->Deallocate(block);
    else
        CORVANE_FREE(kMemPoolAllocId, block);
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Pool(nullptr), m_Calls(NodeAllocator<Callback>(&m_Pool)), m_Walk(nullptr),
      m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Clean-ups run during destruction, and every node returns to the pool before the pool is
    // deleted.
    ClearAll();
    CORVANE_DELETE(m_Pool, kMemPoolAllocId);
    m_Pool = nullptr;
}

double DelayedCallManager::CurrentTime()
{
    // With no time manager, the time is 0 (and the frame below is 0 as well).
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

int DelayedCallManager::CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

void DelayedCallManager::RunCleanup(const Callback& record)
{
    // A record with null user data gets no clean-up call, even when it has a clean-up.
    if (record.cleanup != nullptr && record.userData != nullptr)
        record.cleanup(record.userData);
}

void DelayedCallManager::Schedule(DelayedCall* callback, Object* object, float delay, void* userData,
                                  float repeatRate, CleanupUserData* cleanup, int stageMask)
{
    Callback record;
    // Delay 0 is due a second early, so it runs ahead of every call made with a delay at or after now.
    record.time = float((delay == 0.0f ? -1.0 : double(delay)) + CurrentTime());
    // A frame of -1 never exceeds the current frame, so the record does not wait; with the flag it
    // waits until the frame counter has moved on by one.
    record.frame = (stageMask & kWaitForNextFrame) ? CurrentFrame() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    // Storing the instance ID instead of the pointer lets a pass find the object gone. A null
    // object stores 0.
    record.object = object ? object->GetInstanceID() : 0;
    record.mode = stageMask;
    // A call scheduled during pass 7 is stamped 7, so pass 7 skips it and it can first run in pass
    // 8.
    record.timeStamp = m_PassCounter;
    m_Calls.insert(record);
}

void DelayedCallManager::Remove(iterator it, bool runCleanup)
{
    // Each running pass, nested ones included, steps past the record so that none keeps an erased
    // iterator.
    for (WalkPosition* walk = m_Walk; walk != nullptr; walk = walk->outer)
    {
        if (walk->next == it)
            ++walk->next;
    }
    // The record leaves the tree before its clean-up runs, so a clean-up that cancels or schedules sees a
    // consistent set.
    const Callback record = *it;
    m_Calls.erase(it);
    if (runCleanup)
        RunCleanup(record);
}

void DelayedCallManager::RemoveDuringWalk(iterator it, iterator& next)
{
    // Pushes the caller's next position as a walk so that Remove, including removals made by the
    // clean-up, keeps it valid; then pops it and copies it back.
    WalkPosition position{next, m_Walk};
    m_Walk = &position;
    Remove(it, true);
    m_Walk = position.outer;
    next = position.next;
}

void DelayedCallManager::Update(int stageMask)
{
    const float now = float(CurrentTime());
    const int frame = CurrentFrame();
    ++m_PassCounter;
    const uint32_t pass = m_PassCounter;

    // Linking to the outer pass lets a callback that runs Update itself nest safely.
    WalkPosition walk{m_Calls.begin(), m_Walk};
    m_Walk = &walk;
    while (walk.next != m_Calls.end())
    {
        iterator it = walk.next;
        // Records are sorted by due time, so the first one not yet due ends the pass.
        if (it->time > now)
            break;
        // The position moves on before any call, so callbacks may remove the record it passed.
        ++walk.next;

        const Callback& record = *it;
        // Skips records of other stages, records scheduled during this pass, and records waiting
        // for a later frame.
        if ((record.mode & stageMask) == 0 || record.timeStamp == pass || record.frame > frame)
            continue;

        Object* object = Object::IDToPointer(record.object);
        if (object == nullptr)
        {
            // The object is gone: its record is dropped, and its clean-up runs.
            Remove(it, true);
            continue;
        }

        if (record.repeat)
        {
            // The next occurrence is inserted before the call, with the same stamp and user data;
            // the old record leaves without its clean-up. Example: due at 3.0 with a rate of 0.5,
            // the next one is due at 3.5.
            Callback next = record;
            next.time = record.time + record.repeatRate;
            if (record.mode & kWaitForNextFrame)
                next.frame = frame + 1;
            m_Calls.insert(next);
            Remove(it, false);
            next.call(object, next.userData);
        }
        else
        {
            // A copy lets the record leave the tree before the callback runs, so the callback may
            // schedule or cancel freely; its clean-up then runs after the call.
            const Callback done = record;
            Remove(it, false);
            done.call(object, done.userData);
            RunCleanup(done);
        }
    }
    // Restores the outer pass, if there is one, as the current walk.
    m_Walk = walk.outer;
}

void DelayedCallManager::CancelScheduledCalls(Object* object, DelayedCall* callback, ShouldCancelCall* predicate,
                                              void* cancelUserData)
{
    // A null object matches records that were scheduled with a null object (ID 0).
    const int instanceID = object ? object->GetInstanceID() : 0;
    for (iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        // The iterator moves on before the removal; RemoveDuringWalk keeps it valid even if a
        // clean-up cancels the record it points at.
        iterator current = it++;
        if (current->object != instanceID || current->call != callback)
            continue;
        if (predicate != nullptr && !predicate(current->userData, cancelUserData))
            continue;
        RemoveDuringWalk(current, it);
    }
}

void DelayedCallManager::CancelCallbacks(Object* object, DelayedCall* callbackA, DelayedCall* callbackB)
{
    const int instanceID = object ? object->GetInstanceID() : 0;
    for (iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        iterator current = it++;
        if (current->object != instanceID || (current->call != callbackA && current->call != callbackB))
            continue;
        RemoveDuringWalk(current, it);
    }
}

bool DelayedCallManager::HasDelayedCall(Object* object, DelayedCall* callback, ShouldCancelCall* predicate,
                                        void* cancelUserData) const
{
    const int instanceID = object ? object->GetInstanceID() : 0;
    // A linear scan, since the records are sorted by time rather than by object.
    for (const Callback& record : m_Calls)
    {
        if (record.object == instanceID && record.call == callback &&
            (predicate == nullptr || predicate(record.userData, cancelUserData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Repeats because clean-ups may schedule new records; it stops only once a round of clean-ups
    // leaves m_Calls empty.
    while (!m_Calls.empty())
    {
        // Same pool, so the local container frees its nodes back to it when the round ends.
        Container cleared{NodeAllocator<Callback>(&m_Pool)};
        cleared.swap(m_Calls);
        // Running passes end: nothing they pointed at survives.
        for (WalkPosition* walk = m_Walk; walk != nullptr; walk = walk->outer)
            walk->next = m_Calls.end();
        for (const Callback& record : cleared)
            RunCleanup(record);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    // GetDelayedCallManager dereferences this result without checking it, so it needs a manager to
    // be set in that context slot.
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}
