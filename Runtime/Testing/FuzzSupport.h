// Helpers the fuzz targets share: object fields read straight from raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheReader.h"

// Reads the object's fields from the bytes through the binary reader, as a file's object data is read. The bytes
// are copied to a buffer of exactly their size first, so that a read past them is caught even when they are a
// slice of a larger input.
inline void ReadObjectFields(Object& object, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
}
