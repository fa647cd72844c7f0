// Delayed calls: native callbacks bound to an object, due at a game time and run at chosen points of the frame
// (stages). Destruction after a delay, Invoke, coroutine resumption and web-request polling go through here. A
// global game manager (class 98, context slot 8) with no serialized fields.
//
// Threads: main thread only, no lock. The records and their pool are never touched by another thread.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Containers/MemoryPool.h"
#include "Runtime/GameManagers/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The stage bits of a mask. kWaitForNextFrame is a modifier: not in the frame in which the call was scheduled
    // (or, for a repeating call, last ran).
    enum
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
    };

    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    // (record's user data, the caller's argument) -> whether the record matches.
    typedef bool ShouldCancelCall(void* userData, void* cancelUserData);

    explicit DelayedCallManager(MemoryLabel label, CreationMode mode = kCreateDefault);
    // Runs ClearAll.
    ~DelayedCallManager() override;

    // Schedules callback(object, userData) for `delay` seconds of game time from now (the fixed time inside a fixed
    // step, the frame time elsewhere); a delay of 0 is due at once, ahead of calls made with a delay at or after
    // now. A non-zero repeat rate makes the call repeat, that many seconds apart. The clean-up receives the user
    // data when the record goes away without its callback having run last.
    void Schedule(DelayedCall* callback, Object* object, float delay, void* userData, float repeatRate,
                  CleanupUserData* cleanup, int stageMask);
    // Runs the due calls of the stages in the mask.
    void Update(int stageMask);

    // Removes every record of the object and callback that the predicate accepts (every one when it is null),
    // running their clean-ups.
    void CancelScheduledCalls(Object* object, DelayedCall* callback, ShouldCancelCall* predicate,
                              void* cancelUserData);
    // Removes every record of the object whose callback is either of the two, running their clean-ups.
    void CancelCallbacks(Object* object, DelayedCall* callbackA, DelayedCall* callbackB);
    bool HasDelayedCall(Object* object, DelayedCall* callback, ShouldCancelCall* predicate,
                        void* cancelUserData) const;
    // Runs every clean-up, then removes all records. Records made by those clean-ups are cleared too.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }
    uint32_t GetPassCounter() const { return m_PassCounter; }

private:
    struct Callback
    {
        float time;
        int32_t frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        int32_t object;
        int32_t mode;
        uint32_t timeStamp;

        bool operator<(const Callback& other) const { return time < other.time; }
    };

    // Tree nodes come one to a block from the manager's pool, which the first node creates with the node's size.
    template<class T>
    struct NodeAllocator
    {
        typedef T value_type;
        template<class U>
        struct rebind
        {
            typedef NodeAllocator<U> other;
        };
        explicit NodeAllocator(MemoryPool** pool) : m_Pool(pool) {}
        template<class U>
        NodeAllocator(const NodeAllocator<U>& other) : m_Pool(other.m_Pool)
        {
        }
        T* allocate(size_t count);
        void deallocate(T* block, size_t count);
        template<class U>
        bool operator==(const NodeAllocator<U>& other) const { return m_Pool == other.m_Pool; }
        template<class U>
        bool operator!=(const NodeAllocator<U>& other) const { return m_Pool != other.m_Pool; }

        MemoryPool** m_Pool;
    };

    // Equal due times keep insertion order: multiset insertion goes after its equal range.
    typedef std::multiset<Callback, std::less<Callback>, NodeAllocator<Callback>> Container;
    typedef Container::iterator iterator;

    // A running pass's next position. Passes nest only when a callback runs a pass itself; every removal moves each
    // running pass's position past the removed record.
    struct WalkPosition
    {
        iterator next;
        WalkPosition* outer;
    };

    // Removes the record, moving running passes past it; runs its clean-up when asked.
    void Remove(iterator it, bool runCleanup);
    // Removes the record and runs its clean-up from inside a walk over the calls whose next position is `next`:
    // a clean-up may cancel further records, the one at `next` included, so `next` comes back still valid.
    void RemoveDuringWalk(iterator it, iterator& next);
    static void RunCleanup(const Callback& record);
    static double CurrentTime();
    static int CurrentFrame();

    // Created on first use; outlives m_Calls's nodes (ClearAll empties it before the destructor frees the pool).
    MemoryPool* m_Pool;
    Container m_Calls;
    WalkPosition* m_Walk;
    uint32_t m_PassCounter;
};

DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
