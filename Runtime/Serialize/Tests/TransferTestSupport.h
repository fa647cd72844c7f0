// Helpers for transfer tests: run a value through the binary visitors (expected bytes come from the shared byte
// builder).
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
#include "Runtime/Testing/ByteBuilder.h"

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

