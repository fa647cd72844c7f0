// MurmurHash family: the 32-bit incremental MurmurHash2A and the 64-bit MurmurHash64A.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed);
