// The one place where the object core allocates and frees memory under a memory label.
// Objects, their factories and the object core's own tables go through these two functions, so that moving to the
// memory manager's label API changes this file and its .cpp only.
#pragma once

#include <cstddef>
#include <new>

// A memory label is an index into the engine's table of label names; objects keep theirs in 13 bits of their flag
// word. Only the labels the object core uses are named here.
typedef int ObjectMemoryLabel;
enum ObjectMemoryLabels : ObjectMemoryLabel
{
    kObjectLabelDefault = 0,
    kObjectLabelPermanent = 1,
    kObjectLabelNewDelete = 2,
    kObjectLabelManager = 6,
    kObjectLabelBaseObject = 35,
    kObjectLabelSTL = 50,
    kObjectLabelPoolAlloc = 57,
};

// Returns storage of at least `size` bytes aligned to at least 16 (or `alignment` when larger), or null.
void* AllocateObjectMemory(size_t size, ObjectMemoryLabel label, size_t alignment = 16);
// Frees storage from AllocateObjectMemory under the label it was allocated with; null does nothing.
void FreeObjectMemory(void* memory, ObjectMemoryLabel label);
// Whether the allocator serving the label keeps a header in front of the block (bit 13 of an object's flag word).
bool ObjectMemoryHasAllocationHeader(const void* memory, ObjectMemoryLabel label);

// Placement helpers: construct or destroy a T in label-allocated storage.
template<class T, class... Args>
T* NewWithObjectLabel(ObjectMemoryLabel label, Args&&... args)
{
    void* memory = AllocateObjectMemory(sizeof(T), label, alignof(T) > 16 ? alignof(T) : 16);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(static_cast<Args&&>(args)...);
}

template<class T>
void DeleteWithObjectLabel(T* object, ObjectMemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeObjectMemory(object, label);
}

// Standard allocator over the label functions, for containers owned by the object core (the instance-ID map's
// buckets live under "STL").
template<class T, ObjectMemoryLabel Label>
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
        T* memory = static_cast<T*>(AllocateObjectMemory(count * sizeof(T), Label, 16));
        if (memory == nullptr)
            throw std::bad_alloc(); // unreachable with the engine's allocators, which stop on exhaustion
        return memory;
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
