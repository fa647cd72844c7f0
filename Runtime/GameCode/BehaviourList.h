// Intrusive circular lists of behaviours: a node embedded in its owner links it into at most one list at a time,
// so joining and leaving a list are constant time and allocate nothing. A node unlinks itself when destroyed, and a
// list unlinks its nodes when destroyed, so neither can leave the other pointing at freed memory.
// Main thread only.
#pragma once

#include <cstddef>

template<class T>
class List;

template<class T>
class ListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    // Unlinks the node from whatever list holds it; nothing when it is in none.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

private:
    friend class List<T>;

    // Links the unlinked node in front of `position`.
    void InsertBefore(ListNode& position)
    {
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

// A circular list closed by a head node that belongs to no owner.
template<class T>
class List
{
public:
    typedef ListNode<T> Node;

    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }
    Node& front() { return *m_Root.m_Next; }

    // Unlinks the node from any list it is in, then appends it.
    void push_back(Node& node)
    {
        node.RemoveFromList();
        node.InsertBefore(m_Root);
    }

    // Moves every node of the other list to the end of this one, keeping their order.
    void append(List& other)
    {
        if (other.empty() || &other == this)
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
    }

    // Unlinks every node.
    void clear()
    {
        while (!empty())
            front().RemoveFromList();
    }

    // Walks the owners in list order; the callback must not change the list.
    template<class Function>
    void ForEach(Function function) const
    {
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            function(node->m_Data);
    }

private:
    Node m_Root;
};
