// STLAllocator: lets standard containers allocate through the memory manager under a fixed label.
#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryMacros.h"

// The allocator holds no state, so every instance with the same Label compares equal. A container
// can therefore free memory through any copy, including one rebound to another element type.
template <typename T, MemoryLabelIdentifier Label = kMemSTLId>
class STLAllocator
{
public:
    typedef T value_type;
    template <typename U>
    struct rebind
    {
        typedef STLAllocator<U, Label> other;
    };

    STLAllocator() noexcept = default;
    template <typename U>
    STLAllocator(const STLAllocator<U, Label>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        // The alignment is 16 bytes, or alignof(T) when that is larger.
        return static_cast<T*>(
            AllocateWithLabel(count * sizeof(T), Label, alignof(T) > 16 ? alignof(T) : 16, "", __LINE__));
    }
    // The count is ignored, because FreeWithLabel takes only the pointer and the label.
    void deallocate(T* pointer, size_t) noexcept { FreeWithLabel(pointer, Label); }

    template <typename U>
    bool operator==(const STLAllocator<U, Label>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const STLAllocator<U, Label>&) const noexcept
    {
        return false;
    }
};
