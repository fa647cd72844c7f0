// Little-endian byte builder for the expected layouts of serialized data, and the big-endian stores that a
// serialized file's header needs.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The characters alone, no count and no terminator.
    Bytes& text(const char* s)
    {
        for (; *s; ++s)
            u8(uint8_t(*s));
        return *this;
    }
    // Zero bytes up to the next multiple of four.
    Bytes& pad()
    {
        while (data.size() % 4 != 0)
            u8(0);
        return *this;
    }
    // A string as the binary writer stores it: a 32-bit count, the characters, aligned to four.
    Bytes& string(const char* s)
    {
        u32(uint32_t(std::strlen(s)));
        return text(s).pad();
    }
};

// Stores a 32-bit big-endian value over the four bytes at `at`, as a serialized file's header holds its fields.
inline void StoreBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The four fields that open a serialized file (metadata size, file size, version, data offset), big-endian, over
// the first 16 bytes of `file`.
inline void StoreFileHeader(std::vector<uint8_t>& file, uint32_t metadataSize, uint32_t fileSize, uint32_t version,
                            uint32_t dataOffset)
{
    StoreBigEndian32(file, 0, metadataSize);
    StoreBigEndian32(file, 4, fileSize);
    StoreBigEndian32(file, 8, version);
    StoreBigEndian32(file, 12, dataOffset);
}
