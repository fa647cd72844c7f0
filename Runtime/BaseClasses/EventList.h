// Per-object event lists: (callback, user data) pairs called when something happens to an object (it became
// visible or invisible, it is about to be destroyed, its animator released its bindings). The entries come from one
// fixed-block pool, the event manager. Main thread only.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/MemoryPool.h"

struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback* callback;
};

// The fixed-block pool of event entries, "EventManager": one entry per block, bubbles of 4096 bytes under
// "PoolAlloc"; freed blocks are reused, bubbles are released with the pool.
class EventManager
{
public:
    EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    ObjectEventEntry* AllocateEntry();
    void FreeEntry(ObjectEventEntry* entry);

    const char* GetName() const { return "EventManager"; }
    size_t GetBlockSize() const { return size_t(m_Pool.GetBlockSize()); }
    size_t GetAllocatedCount() const { return m_AllocatedCount; }
    size_t GetBubbleCount() const { return m_Pool.GetBubbleCount(); }

private:
    enum
    {
        kBubbleSize = 4096
    };
    MemoryPool m_Pool;
    size_t m_AllocatedCount = 0;
};

// The pool; created by the object core's start-up (or on first use) and destroyed at its clean-up.
EventManager& GetEventManager();
void CreateEventManager();
void DestroyEventManager();

// Returns every entry of a list to the pool.
void ReleaseEventList(ObjectEventEntry* head);
