// Turns a list of transferred fields into object data, as a file would hold it (for tests that read managers and
// assets from hand-made bytes).
#pragma once

#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheWriter.h"

// Writes whatever `write` transfers into a fresh buffer, as object data of a file would hold it.
template<class WriteFunction>
dynamic_array<uint8_t> BuildObjectData(WriteFunction write)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter sink(buffer);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(sink);
    write(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return buffer;
}
