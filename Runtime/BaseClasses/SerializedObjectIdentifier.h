// How an object stored in a serialized file is named on disk: by file and path ID.
#pragma once

#include <cstdint>

// Global form: the persistent manager's index of the file's path (-1 = none) and the object's path ID in it.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int32_t localIdentifierInFile = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int32_t file, int32_t pathID) : serializedFileIndex(file), localIdentifierInFile(pathID) {}

    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return localIdentifierInFile < o.localIdentifierInFile;
    }
};

// File-local form written into references ("m_FileID", "m_PathID"): the file ID is an index into the writing
// file's table of referenced files (0 = the file itself).
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int32_t localIdentifierInFile = 0;
};
