// The global new and delete of every engine binary: all of them go through the memory manager under "NewDelete".
// Built as an object library so that the definitions always win over the standard library's.
#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Zero-byte requests are served as 4 bytes, so each new of size 0 still gets its own non-null
// block. The file text names the operator that asked, and the line is 0.
void* NewWithLabel(size_t size, size_t alignment, const char* file, int options)
{
    MemoryManager& manager = GetMemoryManager(); // sets the label variables on the first call
    return manager.Allocate(size ? size : 4, alignment, kMemNewDelete, options, file, 0);
}

// Null returns before GetMemoryManager is called, so deleting null never builds the manager.
void DeleteWithLabel(void* pointer)
{
    if (pointer)
        GetMemoryManager().Deallocate(pointer, kMemNewDelete);
}
} // namespace

// The plain forms pass no options, so a failure goes to the out-of-memory report and its handler
// instead of returning null.
void* operator new(size_t size)
{
    return NewWithLabel(size, 16, "Overloaded New", kAllocateOptionNone);
}
void* operator new[](size_t size)
{
    return NewWithLabel(size, 16, "Overloaded New[]", kAllocateOptionNone);
}
// The nothrow forms ask for null on failure, without any report.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, 16, "Overloaded New", kAllocateOptionReturnNullIfOutOfMemory);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, 16, "Overloaded New[]", kAllocateOptionReturnNullIfOutOfMemory);
}
// The manager rounds the requested alignment up to a multiple of 16, so 8 becomes 16 and 64 stays
// 64.
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New", kAllocateOptionNone);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New[]", kAllocateOptionNone);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New", kAllocateOptionReturnNullIfOutOfMemory);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New[]",
                        kAllocateOptionReturnNullIfOutOfMemory);
}

// Every delete form ignores any size or alignment it is given. The manager finds the owning
// allocator from the pointer, asking the NewDelete route first.
void operator delete(void* pointer) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteWithLabel(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteWithLabel(pointer);
}
