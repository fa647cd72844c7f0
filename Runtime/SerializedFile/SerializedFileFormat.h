// Constants and small records of the serialized file format, shared by its reader and its writer.
//
// Layout of a current (version 9) file, header big-endian, metadata and object data in the metadata's byte order:
//   [0, 20)                     header: metadata size, file size, version, data offset, endianness, 3 reserved
//   [20, 20 + metadata size)    metadata: engine version, target platform, type-tree count, long-ID flag, object
//                               table, external files, trailing string
//   [data offset, file size)    object data, each object's Transfer bytes at data offset + its start
// Older layouts (versions 2 to 8) keep the endianness byte and the metadata at the end of the file instead.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Utilities/GUID.h"

enum : uint32_t
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileCurrentVersion = 9,
    // Block sizes of the file's cache reader: files on disk, and memory files held as blocks.
    kSerializedFileCacheBlockSize = 7168,
    kSerializedFileMemoryBlockSize = 102400,
};

// The engine version written into, and required of, every file that holds objects.
extern const char* const kSerializedFileEngineVersion; // "4.3.4f1"
// The build-target number of this platform; files made for another target are refused.
enum : int32_t
{
    kSerializedFileTargetPlatform = 9,
    kSerializedFileTargetPlatformUnknown = -2,
};

// One file that references can point into: m_FileID n names the n-th external record of the file (1-based).
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    CorvaneGUID guid = {{0, 0, 0, 0}};
};

// One record of the object table, as kept in memory. byteStart is relative to the file's first byte with the data
// offset already added.
struct SerializedObjectInfo
{
    int32_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    uint16_t isDestroyed = 0;
};

// Whether a path stored in a file may name another file of the data folder: relative, no ".." component, no drive
// letter, no backslash escape up the tree. Everything a file says about other files comes from the file itself, so
// an external path must never reach outside the folder the files were loaded from.
bool IsSafeExternalPathName(const std::string& path);
