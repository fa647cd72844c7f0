// SerializedFileWriter: writes live objects into a serialized file of the current format (version 9, little-endian,
// no type trees), the form the reader expects of a built data folder: engine version "4.3.4f1", this platform's
// build target, the object table sorted by path ID and each object's data aligned in its own block.
//
// References inside the objects are written as (m_FileID, m_PathID): an object added to the file is (0, its path
// ID); an instance ID declared with AddExternalObject is (its external's file ID, its path ID). While the file is
// written the writer answers the object core's reference questions itself (it installs itself as the persistent
// object source and puts the previous one back afterwards), so it must run on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/SerializedFile/SerializedFileFormat.h"

class Object;

class SerializedFileWriter : public NonCopyable
{
public:
    SerializedFileWriter();

    void SetEngineVersion(const std::string& version) { m_EngineVersion = version; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }

    // Appends an external file and returns its local file ID (1 for the first). Refuses (-1, reported) a path that
    // is not a plain name inside the data folder.
    int AddExternal(const FileIdentifier& file);
    // Adds an object under a path ID. Refuses (false, reported) path ID 0 and a path ID or object given twice.
    bool AddObject(Object& object, int32_t pathID);
    // References to `instanceID` are written as (localFileID, pathID). Refuses unknown file IDs and path ID 0.
    bool AddExternalObject(int instanceID, int localFileID, int32_t pathID);

    // Writes the whole file into `out`. False (reported, `out` emptied) when an object references an instance ID
    // that is neither in the file nor declared external, or when an object's write fails.
    bool WriteToMemory(dynamic_array<uint8_t>& out);
    // Writes the file to disk (through a memory image first, so a failed write leaves no half file behind).
    bool WriteToFile(const std::string& path);

    size_t GetObjectCount() const { return m_Objects.size(); }

private:
    struct Entry
    {
        Object* object;
        int32_t pathID;
    };
    class ReferenceSource;

    std::string m_EngineVersion;
    int32_t m_TargetPlatform;
    std::vector<FileIdentifier> m_Externals;
    std::vector<Entry> m_Objects;
    // instance ID -> (local file ID, path ID)
    std::map<int, std::pair<int32_t, int32_t>> m_Identities;
};
