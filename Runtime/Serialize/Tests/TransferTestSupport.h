// Helpers for transfer tests: run a value through the binary visitors, and a few serializable test types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"

template<class T>
std::vector<uint8_t> WriteToBytes(T& value, uint32_t options = 0)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter sink(buffer);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(sink);
    transfer.Transfer(value, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Returns the final read position. An optional resource image group is attached to the reader.
template<class T>
size_t ReadFromBytes(T& value, const std::vector<uint8_t>& bytes, uint32_t options = 0,
                     const ResourceImageGroup* images = nullptr)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(options);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    if (images != nullptr)
        transfer.GetCachedReader().SetResourceImageGroup(*images);
    transfer.Transfer(value, "Base");
    return transfer.GetCachedReader().End();
}

// Little-endian byte builder for expected layouts.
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
    Bytes& text(const char* s)
    {
        for (; *s; ++s)
            u8(uint8_t(*s));
        return *this;
    }
    Bytes& pad()
    {
        while (data.size() % 4 != 0)
            u8(0);
        return *this;
    }
};
