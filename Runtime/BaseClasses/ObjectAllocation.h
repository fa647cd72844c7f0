// The one place where the object core allocates and frees memory under a memory label, on top of the memory
// manager's labelled entry points. Objects, their factories and the object core's own tables go through here.
#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"

// Storage of at least `size` bytes aligned to at least 16 (or `alignment` when larger). The memory manager stops
// the process when it runs out, so callers never see null.
inline void* AllocateObjectMemory(size_t size, MemoryLabel label, size_t alignment = 16)
{
    return AllocateWithLabel(size, label, alignment < 16 ? 16 : alignment, "", __LINE__);
}

// Frees storage from AllocateObjectMemory under the label it was allocated with; null does nothing.
inline void FreeObjectMemory(void* memory, MemoryLabel label)
{
    FreeWithLabel(memory, label);
}

// Whether the allocator serving the label keeps a header in front of the block (bit 13 of an object's flag word).
bool ObjectMemoryHasAllocationHeader(const void* memory, MemoryLabel label);

// Construct or destroy a T in label-allocated storage (T's exact type: no base-pointer deletion here).
template<class T, class... Args>
T* NewWithObjectLabel(MemoryLabel label, Args&&... args)
{
    void* memory = AllocateObjectMemory(sizeof(T), label, alignof(T) > 16 ? alignof(T) : 16);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(static_cast<Args&&>(args)...);
}

template<class T>
void DeleteWithObjectLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeObjectMemory(object, label);
}

// Standard allocator over the label functions, for containers owned by the object core (the instance-ID map's
// buckets live under "STL"). sparsehash wants the pre-C++11 allocator members.
template<class T, MemoryLabelIdentifier Label>
struct ObjectLabelAllocator
{
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<class U>
    struct rebind
    {
        typedef ObjectLabelAllocator<U, Label> other;
    };

    ObjectLabelAllocator() = default;
    template<class U>
    ObjectLabelAllocator(const ObjectLabelAllocator<U, Label>&) {}

    T* allocate(size_t count, const void* = nullptr)
    {
        return static_cast<T*>(AllocateObjectMemory(count * sizeof(T), Label, 16));
    }
    void deallocate(T* memory, size_t) { FreeObjectMemory(memory, Label); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }
    pointer address(reference x) const { return &x; }
    const_pointer address(const_reference x) const { return &x; }
    template<class U, class... Args>
    void construct(U* p, Args&&... args) { new (p) U(static_cast<Args&&>(args)...); }
    template<class U>
    void destroy(U* p) { p->~U(); }

    bool operator==(const ObjectLabelAllocator&) const { return true; }
    bool operator!=(const ObjectLabelAllocator&) const { return false; }
};
