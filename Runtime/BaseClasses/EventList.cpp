// The event manager pool and the operations on an object's event list.
#include "Runtime/BaseClasses/EventList.h"

#include "Runtime/BaseClasses/ObjectAllocation.h"

namespace
{
// Created on first use by GetEventManager or by CreateEventManager; after DestroyEventManager, the
// next use creates a fresh pool.
EventManager* gEventManager = nullptr;
}

// One block per entry: the block size is sizeof(ObjectEventEntry).
EventManager::EventManager()
    : m_Pool(false, "EventManager", int(sizeof(ObjectEventEntry)), kBubbleSize, kMemPoolAllocId)
{
}

// The count rises only when the pool returns a block; a null block is passed on to the caller.
ObjectEventEntry* EventManager::AllocateEntry()
{
    void* block = m_Pool.Allocate();
    if (block == nullptr)
        return nullptr;
    ++m_AllocatedCount;
    return static_cast<ObjectEventEntry*>(block);
}

// Null is ignored and leaves the count unchanged.
void EventManager::FreeEntry(ObjectEventEntry* entry)
{
    if (entry == nullptr)
        return;
    m_Pool.Deallocate(entry);
    --m_AllocatedCount;
}

void CreateEventManager()
{
    if (gEventManager == nullptr)
        gEventManager = NewWithObjectLabel<EventManager>(kMemManagerId);
}

void DestroyEventManager()
{
    DeleteWithObjectLabel(gEventManager, kMemManagerId);
    gEventManager = nullptr;
}

EventManager& GetEventManager()
{
    if (gEventManager == nullptr)
        CreateEventManager();
    return *gEventManager;
}

// The successor is read before its entry goes back to the pool.
void ReleaseEventList(ObjectEventEntry* head)
{
    if (head == nullptr)
        return;
    EventManager& manager = GetEventManager();
    while (head != nullptr)
    {
        ObjectEventEntry* next = head->next;
        manager.FreeEntry(head);
        head = next;
    }
}

// New entries go on the head, so InvokeEvent calls the newest first. The same pair may be added
// twice; if the pool yields no entry, the callback is silently not added.
void Object::AddEventCallback(ObjectEventCallback* callback, void* userData)
{
    ObjectEventEntry* entry = GetEventManager().AllocateEntry();
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->callback = callback;
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEventCallback(ObjectEventCallback* callback, void* userData)
{
    // Walking a pointer to the link lets removal at the head and further down share one path; only
    // the first matching entry is removed.
    ObjectEventEntry** link = &m_EventIndex;
    while (*link != nullptr)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            GetEventManager().FreeEntry(entry);
            return;
        }
        link = &entry->next;
    }
}

bool Object::HasEventCallback(ObjectEventCallback* callback, void* userData) const
{
    for (const ObjectEventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventCode)
{
    ObjectEventEntry* entry = m_EventIndex;
    while (entry != nullptr)
    {
        // Read the successor first: the callback may remove (and free) its own entry.
        ObjectEventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventCode);
        entry = next;
    }
}
