// Index free list over dynamic arrays.
#include "Runtime/Containers/IndexFreeList.h"

#include "Runtime/Core/Logging/LogAssert.h"

// Index 0 is reserved: it is marked in use and never handed out, so Free refuses it. The head
// starts at 1.
IndexFreeList::IndexFreeList()
    : m_Next(1, 0u, kMemDynamicArrayId), m_InUse(1, uint8_t(1), kMemDynamicArrayId), m_Head(1)
{
}

uint32_t IndexFreeList::Allocate()
{
    // The head has reached the end of the arrays, so one slot is added with its link set to head +
    // 1. For example, the first call grows the size to 2, returns 1 and leaves the head at 2.
    if (m_Head == m_Next.size())
    {
        m_Next.push_back(m_Head + 1);
        m_InUse.push_back(0);
    }
    uint32_t index = m_Head;
    m_Head = m_Next[index];
    m_InUse[index] = 1;
    return index;
}

bool IndexFreeList::Free(uint32_t index)
{
    if (index == 0 || index >= m_Next.size() || !m_InUse[index])
    {
        ErrorString("IndexFreeList: freeing an index that is not in use");
        return false;
    }
    // The freed index becomes the head, so the next Allocate hands back the most recently freed
    // index.
    m_Next[index] = m_Head;
    m_InUse[index] = 0;
    m_Head = index;
    return true;
}
