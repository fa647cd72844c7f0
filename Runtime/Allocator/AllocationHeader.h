// The block header shared by the default and the dynamic heap allocators.
// The 32-bit word just before the caller's address holds (size << 1) | P; P says that padding lies between the raw
// block and the header, and then the word before the header holds the padding length. Every request takes
// size + alignment + 3 raw bytes, so the caller's address can always be aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AllocationHeader
{
inline size_t GetRequiredSize(size_t size, size_t alignment)
{
    return size + alignment + 3;
}

inline size_t GetPadding(const void* raw, size_t alignment)
{
    return (size_t(0) - reinterpret_cast<uintptr_t>(raw) - 4) & (alignment - 1);
}

inline uint32_t ReadWord(const void* at)
{
    uint32_t word;
    memcpy(&word, at, sizeof(word));
    return word;
}

inline void WriteWord(void* at, uint32_t word)
{
    memcpy(at, &word, sizeof(word));
}

// Writes the header into a raw block and returns the caller's address.
inline void* Write(void* raw, size_t size, size_t alignment)
{
    size_t padding = GetPadding(raw, alignment);
    char* caller = static_cast<char*>(raw) + padding + 4;
    WriteWord(caller - 4, static_cast<uint32_t>(size << 1) | (padding ? 1u : 0u));
    if (padding)
        WriteWord(caller - 8, static_cast<uint32_t>(padding));
    return caller;
}

inline size_t GetSize(const void* caller)
{
    return ReadWord(static_cast<const char*>(caller) - 4) >> 1;
}

inline size_t GetPaddingOf(const void* caller)
{
    const char* at = static_cast<const char*>(caller);
    return (ReadWord(at - 4) & 1u) ? ReadWord(at - 8) : 0;
}

inline void* GetRaw(const void* caller)
{
    return const_cast<char*>(static_cast<const char*>(caller)) - 4 - GetPaddingOf(caller);
}

// Per-block bookkeeping counted as overhead by the heap allocators.
enum { kOverhead = 19 };
} // namespace AllocationHeader
