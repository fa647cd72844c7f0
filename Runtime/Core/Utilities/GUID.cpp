// GUID generation through libuuid and the engine's nibble-reversed text form.
#include "Runtime/Core/Utilities/GUID.h"

#include <cstring>
#include <uuid/uuid.h>

namespace
{
const char kHex[] = "0123456789abcdef";

// Accepts both letter cases, so StringToGUID reads upper-case text even though GUIDToString writes
// lower case; -1 marks any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

CorvaneGUID GenerateGUID()
{
    uuid_t raw;
    uuid_generate_random(raw);
    CorvaneGUID guid;
    // The 16 bytes land in the four words in host byte order.
    memcpy(guid.data, raw, sizeof(guid.data));
    return guid;
}

std::string GUIDToString(const CorvaneGUID& guid)
{
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHex[(value >> (nibble * 4)) & 0xF];
    }
    return text;
}

std::string GUIDToString(const unsigned char bytes[16])
{
    CorvaneGUID guid;
    for (int word = 0; word < 4; ++word)
    {
        const unsigned char* p = bytes + word * 4;
        // Bytes are assembled little-endian regardless of host, so byte 0 supplies the first two
        // characters, low nibble then high.
        guid.data[word] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    return GUIDToString(guid);
}

bool StringToGUID(const std::string& text, CorvaneGUID& out)
{
    if (text.size() != 32)
        return false;
    CorvaneGUID guid;
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = 0;
        for (int nibble = 0; nibble < 8; ++nibble)
        {
            int v = HexValue(text[word * 8 + nibble]);
            // A bad character returns before out is written, so out keeps its previous value.
            if (v < 0)
                return false;
            value |= uint32_t(v) << (nibble * 4);
        }
        guid.data[word] = value;
    }
    out = guid;
    return true;
}
