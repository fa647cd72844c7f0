// 128-bit identifiers: generation and the engine's text form.
#pragma once

#include <cstdint>
#include <string>

struct CorvaneGUID
{
    uint32_t data[4];

    bool operator==(const CorvaneGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const CorvaneGUID& o) const { return !(*this == o); }
    bool IsValid() const { return data[0] | data[1] | data[2] | data[3]; }
};
static_assert(sizeof(CorvaneGUID) == 16, "GUIDs are stored as 16 bytes");

// 16 random bytes from the system's UUID generator.
CorvaneGUID GenerateGUID();

// 32 lowercase hexadecimal characters: each of the four little-endian words written lowest nibble first.
std::string GUIDToString(const CorvaneGUID& guid);
std::string GUIDToString(const unsigned char bytes[16]);
// The inverse of GUIDToString; false for a text that is not 32 hexadecimal characters.
bool StringToGUID(const std::string& text, CorvaneGUID& out);
