// LowLevelAllocator: the system heap under every engine allocator. Each block carries a 16-byte header whose first
// word is the requested size, so callers get 16-byte aligned memory and the size can be asked back.
#pragma once

#include <cstddef>

namespace LowLevelAllocator
{
void* Malloc(size_t size);
void* Calloc(size_t count, size_t size);
// Null on failure; the old block stays valid then.
void* Realloc(void* block, size_t size);
void Free(void* block);
size_t GetSize(const void* block);
} // namespace LowLevelAllocator
