// The global new/delete heap with its own block header.
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct Header
{
    uint32_t size;
    uint32_t offset; // from the system block to the caller's address
    uint64_t check;
};
static_assert(sizeof(Header) == 16, "");

const uint64_t kCheckKey = 0x6e65775f64656c31ull;

uint64_t CheckWord(const void* block)
{
    return kCheckKey ^ (reinterpret_cast<uintptr_t>(block) * 0x9e3779b97f4a7c15ull);
}

Header* HeaderOf(const void* block)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

// The system heap gives 16-byte aligned blocks; only larger alignments need slack.
size_t Slack(int alignment)
{
    return alignment > 16 ? static_cast<size_t>(alignment) : 0;
}

void* Finish(void* system, size_t size, int alignment)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(system) + sizeof(Header);
    if (alignment > 16)
        start = (start + alignment - 1) & ~uintptr_t(alignment - 1);
    void* caller = reinterpret_cast<void*>(start);
    Header* header = HeaderOf(caller);
    header->size = static_cast<uint32_t>(size);
    header->offset = static_cast<uint32_t>(start - reinterpret_cast<uintptr_t>(system));
    header->check = CheckWord(caller);
    return caller;
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete")
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    void* system = malloc(size + sizeof(Header) + Slack(alignment));
    return system ? Finish(system, size, alignment) : nullptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    Header* header = HeaderOf(block);
    if (header->offset != sizeof(Header) || alignment > 16)
    {
        // The offset to the aligned address may change when the system heap moves the block: copy instead.
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        memcpy(moved, block, header->size < size ? header->size : size);
        Deallocate(block);
        return moved;
    }
    void* system = realloc(reinterpret_cast<char*>(block) - sizeof(Header), size + sizeof(Header));
    return system ? Finish(system, size, 16) : nullptr;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    Header* header = HeaderOf(block);
    header->check = 0; // a second free of the same block is then not ours
    free(static_cast<char*>(block) - header->offset);
}

bool IphoneNewLabelAllocator::Contains(const void* block)
{
    if (!block || (reinterpret_cast<uintptr_t>(block) & 15) != 0)
        return false;
    uint64_t check;
    memcpy(&check, &HeaderOf(block)->check, sizeof(check));
    return check == CheckWord(block);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* block) const
{
    return HeaderOf(block)->size;
}

size_t IphoneNewLabelAllocator::GetMallocSize(const void* block) const
{
    return block ? HeaderOf(block)->size : 0;
}
