// Hands out small integer indices starting at 1 and takes them back; free slots chain to the next free index.
#pragma once

#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"

class IndexFreeList
{
public:
    IndexFreeList();

    uint32_t Allocate();
    // Freeing 0, an index never handed out, or one already free is refused (it would corrupt the chain).
    bool Free(uint32_t index);

private:
    dynamic_array<uint32_t> m_Next;
    dynamic_array<uint8_t> m_InUse;
    uint32_t m_Head;
};
