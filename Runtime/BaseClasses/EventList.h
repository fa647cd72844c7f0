// Per-object event lists: (callback, user data) pairs called when something happens to an object (it became
// visible or invisible, it is about to be destroyed, its animator released its bindings). The entries come from one
// fixed-block pool, the event manager. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/Object.h"

struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback* callback;
};

// Fixed-block pool of event entries, named "EventManager". Blocks are carved from bubbles of 4096 bytes; freed
// blocks are reused, bubbles are released with the pool.
class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    ObjectEventEntry* AllocateEntry();
    void FreeEntry(ObjectEventEntry* entry);

    const char* GetName() const { return "EventManager"; }
    size_t GetBlockSize() const { return sizeof(ObjectEventEntry); }
    size_t GetAllocatedCount() const { return m_AllocatedCount; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    enum
    {
        kBubbleSize = 4096
    };
    struct FreeBlock
    {
        FreeBlock* next;
    };
    FreeBlock* m_FreeList = nullptr;
    std::vector<void*> m_Bubbles;
    size_t m_AllocatedCount = 0;
};

// The pool; created by the object core's start-up (or on first use) and destroyed at its clean-up.
EventManager& GetEventManager();
void CreateEventManager();
void DestroyEventManager();

// Returns every entry of a list to the pool.
void ReleaseEventList(ObjectEventEntry* head);
