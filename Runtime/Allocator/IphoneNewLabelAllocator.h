// IphoneNewLabelAllocator ("IOS new_delete"): the system heap for global new and delete. Every block carries a
// 16-byte header of its own (size, offset to the system block, and a check word made from its address), so that
// Contains and GetPtrSize answer exactly without asking the system heap about pointers it never returned.
// Thread safety: the system heap's; the allocator keeps no state (its statistics stay zero).
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();

    // Blocks are 16-byte aligned; larger alignments are honoured too.
    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) const override;
    size_t GetMallocSize(const void* block) const;
};
