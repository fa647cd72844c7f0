// MurmurHash2A and MurmurHash64A; inputs are read as little-endian words whatever their alignment.
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
const uint32_t kM32 = 0x5bd1e995u;
const int kR32 = 24;

// One MurmurHash2 round: scramble the block with the multiplier and shift, then fold it into the
// running hash.
inline void Mix(uint32_t& h, uint32_t k)
{
    k *= kM32;
    k ^= k >> kR32;
    k *= kM32;
    h *= kM32;
    h ^= k;
}

// Assembles the bytes little-endian one at a time, so results match across hosts and need no
// aligned input.
inline uint32_t Load32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t Load64(const unsigned char* p)
{
    return uint64_t(Load32(p)) | (uint64_t(Load32(p + 4)) << 32);
}
} // namespace

uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    size_t remaining = length;
    while (remaining >= 4)
    {
        Mix(h, Load32(data));
        data += 4;
        remaining -= 4;
    }
    uint32_t tail = 0;
    // Collects the last one to three bytes into one block; with none left the block stays 0 and is
    // still mixed.
    switch (remaining)
    {
        case 3: tail ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: tail ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: tail ^= data[0];
    }
    Mix(h, tail);
    // The length is mixed in as a final block, cut to 32 bits.
    Mix(h, static_cast<uint32_t>(length));
    // The final shifts and multiply spread the last mixes across all bits.
    h ^= h >> 13;
    h *= kM32;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    // The length is folded into the starting value rather than mixed at the end.
    uint64_t h = seed ^ (uint64_t(length) * m);
    const size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i)
    {
        uint64_t k = Load64(data + i * 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const unsigned char* tail = data + blocks * 8;
    // Tail bytes are xored in by position; the multiply under case 1 runs only when at least one
    // tail byte exists.
    switch (length & 7)
    {
        case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint64_t(tail[0]);
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
