// Labelled allocation: the entry points every subsystem allocates through, and the macros that wrap them.
// Every block is freed with FreeWithLabel (or CORVANE_FREE / CORVANE_DELETE). Unless the options word asks for
// null, running out of memory prints the memory report and stops the process: callers never see null.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"

// (size, label, an ignored word kept for callers that pass one, alignment, file, line).
void* AllocateWithLabel(size_t size, MemoryLabel label, int ignored, size_t alignment, const char* file, int line);
void* AllocateWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
void* AllocateWithLabelAndOptions(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                                  int line);
// A null pointer allocates. On failure (only with kAllocateOptionReturnNullIfOutOfMemory) the old block is kept.
void* ReallocateWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options,
                          const char* file, int line);
// Null is ignored.
void FreeWithLabel(void* pointer, MemoryLabel label);

// The engine's callers pass an empty file text; the line is kept for the out-of-memory report.
#define CORVANE_MALLOC(label, size) AllocateWithLabel((size), (label), 16, "", __LINE__)
#define CORVANE_MALLOC_ALIGNED(label, size, alignment) AllocateWithLabel((size), (label), (alignment), "", __LINE__)
#define CORVANE_MALLOC_NULL(label, size) \
    AllocateWithLabelAndOptions((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define CORVANE_REALLOC_ALIGNED(label, pointer, size, alignment) \
    ReallocateWithLabel((pointer), (size), (alignment), (label), kAllocateOptionNone, "", __LINE__)
#define CORVANE_FREE(label, pointer) FreeWithLabel((pointer), (label))

// Objects under a label: CORVANE_NEW(Type, label)(constructor arguments); CORVANE_DELETE(pointer, label).
#define CORVANE_NEW(type, label) \
    new (AllocateWithLabel(sizeof(type), (label), alignof(type) > 16 ? alignof(type) : 16, "", __LINE__)) type
#define CORVANE_DELETE(pointer, label) DeleteWithLabel((pointer), (label))

template <typename T>
inline void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    // The block starts at the most derived object, which a base pointer need not point at.
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = const_cast<void*>(dynamic_cast<const void*>(object));
    else
        block = const_cast<void*>(static_cast<const void*>(object));
    object->~T();
    FreeWithLabel(block, label);
}
