// Two-sided user lists: a controller keeps a UserList of what uses it, and each user either holds a UserListNode
// (one-way use) or a UserList of its own (use in both directions), so that either side can notify or drop the other
// without searching. Main thread only.
#pragma once

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/NonCopyable.h"

class MessageDescriptor;
class Object;
class UserList;

// What both kinds of list member share: the object that owns it, through which messages reach it.
class UserListMember : public NonCopyable
{
  public:
    explicit UserListMember(Object* owner) : m_Owner(owner) {}
    Object* GetOwner() const { return m_Owner; }

  private:
    Object* m_Owner;
};

// One membership in one user list. Leaves its list when destroyed.
class UserListNode : public UserListMember
{
  public:
    explicit UserListNode(Object* owner) : UserListMember(owner) {}
    ~UserListNode() { Clear(); }

    // Leaves the current list, then joins this one at its end.
    void SetTarget(UserList& list);
    // Leaves the list; nothing when in none.
    void Clear();

    bool IsInList() const { return m_Target != nullptr; }
    UserList* GetTarget() const { return m_Target; }
    // Position of this node's entry in its list, -1 when in none.
    int GetIndex() const { return m_Index; }

  private:
    friend class UserList;
    UserList* m_Target = nullptr;
    int m_Index = -1;
};

// The list: entries that name a node (back index -1) or another list (the back index is the position of the mirror
// entry over there). Clears itself, and so every link to it, when destroyed.
class UserList : public UserListMember
{
  public:
    explicit UserList(Object* owner) : UserListMember(owner) {}
    ~UserList() { Clear(); }

    // Links the two lists both ways.
    void AddUser(UserList& other);
    // Drops the entry at the position: the last entry takes its place and its other side learns the new position.
    // The other side of the dropped entry is the caller's business. Out-of-range positions do nothing.
    void RemoveEntry(int index);
    // Unlinks every entry: nodes are left in no list, linked lists drop their mirror entries. Frees the storage.
    void Clear();
    // Grows the storage to hold at least this many entries.
    void Reserve(int count);
    // Hands the message, without argument, to the owner of every entry's target, last entry first. Receivers may
    // remove entries (or clear the list) while the walk goes on.
    void SendMessage(const MessageDescriptor& message);

    int GetSize() const { return int(m_Entries.size()); }
    // The owner of the entry's target.
    Object* GetUserOwner(int index) const { return m_Entries[size_t(index)].target->GetOwner(); }

  private:
    friend class UserListNode;
    struct Entry
    {
        UserListMember* target;
        // -1: the target is a UserListNode; else the position of the mirror entry in the target UserList.
        int otherIndex;
    };
    int Append(UserListMember* target, int otherIndex);

    dynamic_array<Entry> m_Entries;
};
