// Label-routed storage for the object core. Until the memory manager's label API is in the tree, blocks come from
// the C library with the requested alignment; the label is kept by the caller, as it will be then.
#include "Runtime/BaseClasses/ObjectAllocation.h"

#include <cstdlib>

void* AllocateObjectMemory(size_t size, ObjectMemoryLabel, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded == 0)
        rounded = alignment;
    return std::aligned_alloc(alignment, rounded);
}

void FreeObjectMemory(void* memory, ObjectMemoryLabel)
{
    std::free(memory);
}

bool ObjectMemoryHasAllocationHeader(const void*, ObjectMemoryLabel)
{
    return false;
}
