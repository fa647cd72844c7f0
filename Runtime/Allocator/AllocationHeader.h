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

// Writes the header into a raw block and returns the caller's address. Whether there is padding depends on where
// the raw block lies, which no branch predicts, so both words are written without a branch: with no padding the
// padding word lands in the header's own place and is overwritten at once.
inline void* Write(void* raw, size_t size, size_t alignment)
{
    size_t padding = GetPadding(raw, alignment);
    char* caller = static_cast<char*>(raw) + padding + 4;
    size_t padded = padding != 0;
    WriteWord(caller - 4 - 4 * padded, static_cast<uint32_t>(padding));
    WriteWord(caller - 4, static_cast<uint32_t>(size << 1) | static_cast<uint32_t>(padded));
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

// The raw block from the header word (and the word before it, read whether it is padding or not: it always lies in
// the raw block or in the memory just before it that its owner keeps, and reading it spares a branch).
inline char* GetRawFromHeader(const void* caller, uint32_t header)
{
    const char* at = static_cast<const char*>(caller);
    uint32_t padding = ReadWord(at - 8) & (0u - (header & 1u));
    return const_cast<char*>(at) - 4 - padding;
}

inline void* GetRaw(const void* caller)
{
    return GetRawFromHeader(caller, ReadWord(static_cast<const char*>(caller) - 4));
}

// Per-block bookkeeping counted as overhead by the heap allocators.
enum { kOverhead = 19 };
} // namespace AllocationHeader
