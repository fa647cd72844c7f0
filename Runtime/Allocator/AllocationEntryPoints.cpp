// Labelled allocation entry points (interim system-heap path until the memory manager routes by label).
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Label, file and line are unused here. Alignment is rounded up to a multiple of 16, never below
// 16: 8 becomes ((7 | 15) + 1) = 16, 32 stays 32.
void* AllocateWithLabelAndOptions(size_t size, size_t alignment, MemoryLabel, int options, const char*, int)
{
    alignment = ((alignment - 1) | 15) + 1;
    void* block = nullptr;
    // A zero-size request asks for 1 byte so a usable pointer comes back.
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        block = nullptr;
    // Out of memory aborts unless the caller asked for null instead.
    if (!block && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        abort();
    return block;
}

// The int argument is ignored and options are 0, so running out of memory aborts.
void* AllocateWithLabel(size_t size, MemoryLabel label, int, size_t alignment, const char* file, int line)
{
    return AllocateWithLabelAndOptions(size, alignment, label, 0, file, line);
}

void* AllocateWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return AllocateWithLabelAndOptions(size, alignment, label, 0, file, line);
}

void* ReallocateWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options,
                          const char* file, int line)
{
    if (!pointer)
        return AllocateWithLabelAndOptions(size, alignment, label, options, file, line);
    // Size 0 becomes 1, as in allocation, so the block is resized rather than freed.
    void* block = realloc(pointer, size ? size : 1);
    if (!block && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        abort();
    return block;
}

void FreeWithLabel(void* pointer, MemoryLabel)
{
    free(pointer);
}
