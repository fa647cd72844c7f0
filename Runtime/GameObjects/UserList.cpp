// Two-sided user lists: linking, unlinking and the message walk.
#include "Runtime/GameObjects/UserList.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"

void UserListNode::SetTarget(UserList& list)
{
    Clear();
    m_Index = list.Append(this, -1);
    m_Target = &list;
}

void UserListNode::Clear()
{
    if (m_Target != nullptr)
        m_Target->RemoveEntry(m_Index);
    m_Target = nullptr;
    m_Index = -1;
}

int UserList::Append(UserListMember* target, int otherIndex)
{
    m_Entries.push_back(Entry{target, otherIndex});
    return int(m_Entries.size()) - 1;
}

void UserList::AddUser(UserList& other)
{
    // Each new entry names the position the other one is about to take (the same list twice works too).
    const int here = int(m_Entries.size());
    const int there = int(other.m_Entries.size()) + (&other == this ? 1 : 0);
    Append(&other, there);
    other.Append(this, here);
}

void UserList::RemoveEntry(int index)
{
    const int last = int(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        Entry& moved = m_Entries[size_t(index)];
        moved = m_Entries[size_t(last)];
        if (moved.otherIndex == -1)
            static_cast<UserListNode*>(moved.target)->m_Index = index;
        else
            static_cast<UserList*>(moved.target)->m_Entries[size_t(moved.otherIndex)].otherIndex = index;
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    // From the back, so that the entries still to be handled keep their positions while other lists (possibly this
    // one, when it is linked to itself) move theirs.
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.otherIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.target);
            node->m_Target = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<UserList*>(entry.target)->RemoveEntry(entry.otherIndex);
        }
    }
    m_Entries.clear_dealloc();
}

void UserList::Reserve(int count)
{
    if (count > 0 && size_t(count) > m_Entries.capacity())
        m_Entries.reserve(size_t(count));
}

void UserList::SendMessage(const MessageDescriptor& message)
{
    // A receiver may destroy the object this list belongs to, and the list with it: the walk then ends.
    Object* const self = GetOwner();
    const int selfID = self != nullptr ? self->GetInstanceID() : 0;
    for (int i = int(m_Entries.size()) - 1; i >= 0;)
    {
        Object* owner = m_Entries[size_t(i)].target->GetOwner();
        MessageData data;
        HandleMessageIfSupported(owner, message, data);
        if (selfID != 0 && Object::LookupObjectByInstanceID(selfID) != self)
            return;
        i = std::min(int(m_Entries.size()) - 1, i - 1);
    }
}
