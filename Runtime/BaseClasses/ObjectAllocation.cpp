// The allocator-header query behind bit 13 of an object's flag word.
#include "Runtime/BaseClasses/ObjectAllocation.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

bool ObjectMemoryHasAllocationHeader(const void* memory, MemoryLabel label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator != nullptr && allocator->GetAllocationHeader(memory) != nullptr;
}
