/*
 * Checks MurmurHash2 and MurmurHash64A against the hash suite's verification values, and checks
 * that the address of a key in memory does not change its hash. VerificationValue drives either
 * hash through a lambda that writes the result as little-endian bytes, so both widths share one
 * procedure.
 */
#include "Runtime/Core/Utilities/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The published hash-suite verification: hash the keys {}, {0}, {0,1} ... {0..254} with seed 256 - length,
// hash the concatenated results with seed 0, and read the first four bytes little-endian.
template <typename HashFn>
uint32_t VerificationValue(size_t hashBytes, HashFn hash)
{
    // The key grows by one byte each round: round i hashes the first i bytes, which hold 0 to i-1,
    // and round 0 hashes nothing.
    std::vector<uint8_t> key(256, 0);
    std::vector<uint8_t> hashes(hashBytes * 256, 0);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        // The seed falls as the key grows: round 0 uses 256 and round 255 uses 1. Each result
        // lands at offset i * hashBytes.
        hash(key.data(), i, 256 - i, &hashes[i * hashBytes]);
    }
    std::vector<uint8_t> final(hashBytes, 0);
    // The final pass hashes all 256 * hashBytes result bytes with seed 0.
    hash(hashes.data(), hashes.size(), 0, final.data());
    return uint32_t(final[0]) | (uint32_t(final[1]) << 8) | (uint32_t(final[2]) << 16) | (uint32_t(final[3]) << 24);
}

void StoreLittleEndian(uint64_t value, size_t bytes, uint8_t* out)
{
    // Byte i takes bits 8i to 8i+7 of the value.
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (i * 8));
}
} // namespace

TEST(Hash, MurmurHash2AMatchesThePublishedVerificationValue)
{
    uint32_t value = VerificationValue(4, [](const void* key, size_t length, uint32_t seed, uint8_t* out) {
        StoreLittleEndian(MurmurHash2(key, length, seed), 4, out);
    });
    EXPECT_EQ(0x7FBD4396u, value);
}

TEST(Hash, MurmurHash64AMatchesThePublishedVerificationValue)
{
    uint32_t value = VerificationValue(8, [](const void* key, size_t length, uint32_t seed, uint8_t* out) {
        StoreLittleEndian(MurmurHash64A(key, length, seed), 8, out);
    });
    EXPECT_EQ(0x1F0D3804u, value);
}

TEST(Hash, UnalignedInputHashesLikeAlignedInput)
{
    alignas(8) uint8_t buffer[64];
    for (int i = 0; i < 64; ++i)
        buffer[i] = static_cast<uint8_t>(i * 37 + 5);
    uint8_t shifted[65];
    // The same 40 bytes at a different address, one byte past the start of shifted.
    memcpy(shifted + 1, buffer, 40);
    EXPECT_EQ(MurmurHash2(buffer, 40, 9), MurmurHash2(shifted + 1, 40, 9));
    EXPECT_EQ(MurmurHash64A(buffer, 40, 0xdeadbeef186726feull), MurmurHash64A(shifted + 1, 40, 0xdeadbeef186726feull));
}
