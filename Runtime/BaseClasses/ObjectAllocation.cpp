// The allocator-header query behind bit 13 of an object's flag word.
#include "Runtime/BaseClasses/ObjectAllocation.h"

bool ObjectMemoryHasAllocationHeader(const void*, MemoryLabel)
{
    // Nothing reads the bit; the labelled entry points do not expose which allocator serves a label, so it stays
    // clear.
    return false;
}
