// System heap blocks with a 16-byte size header.
#include "Runtime/Allocator/LowLevelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Wraps the system heap so that each block begins with a 16-byte header holding the requested
// size, which GetSize reads back without asking the system heap. Callers get the address just past
// the header, and every function finds the system block again by subtracting it.
const size_t kHeaderSize = 16;

void* Finish(void* raw, size_t size)
{
    if (!raw)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kHeaderSize;
}
} // namespace

namespace LowLevelAllocator
{
void* Malloc(size_t size)
{
    if (size > SIZE_MAX - kHeaderSize)
        return nullptr;
    return Finish(malloc(size + kHeaderSize), size);
}

void* Calloc(size_t count, size_t size)
{
    // Rejects a count whose product with size, plus the header, would wrap; size 0 passes and
    // gives a 16-byte block recording size 0.
    if (size != 0 && count > (SIZE_MAX - kHeaderSize) / size)
        return nullptr;
    size_t total = count * size;
    void* raw = malloc(total + kHeaderSize);
    if (raw)
        memset(raw, 0, total + kHeaderSize);
    return Finish(raw, total);
}

void* Realloc(void* block, size_t size)
{
    if (!block)
        return Malloc(size);
    if (size > SIZE_MAX - kHeaderSize)
        return nullptr;
    // If realloc fails, the old block stays valid and Finish returns null.
    void* raw = realloc(static_cast<char*>(block) - kHeaderSize, size + kHeaderSize);
    return Finish(raw, size);
}

void Free(void* block)
{
    if (block)
        free(static_cast<char*>(block) - kHeaderSize);
}

size_t GetSize(const void* block)
{
    return block ? *reinterpret_cast<const size_t*>(static_cast<const char*>(block) - kHeaderSize) : 0;
}
} // namespace LowLevelAllocator
