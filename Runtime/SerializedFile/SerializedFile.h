// SerializedFile: reads a serialized file's header and metadata once, then single objects out of it on request.
// Which files are open and how file-local identities become instance IDs is the persistent manager's business; a
// reference read from an object goes through FileAndLocalIDToInstanceID (Object.h) while the file is being read.
//
// Threads: used only under the persistent manager's main lock, from the main thread or the loading thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/SerializedFile/SerializedFileFormat.h"

class CacheReaderBase;
class Object;

class SerializedFile : public NonCopyable
{
public:
    SerializedFile();
    // Deletes the cache reader, the resource images, the externals and the object table.
    ~SerializedFile();

    // Reads the file at `path` through a block cache and takes ownership of the images (any slot may be null).
    // `options` are transfer options for every object read (kTransferFromSerializedFile is always added;
    // kTransferFromBuiltinResource marks a built-in resource file). True when header and metadata were read.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& images, size_t cacheBlockSize,
                        size_t cachedBlockCount, uint32_t options, size_t baseOffset = 0);
    // The same over memory held as 102400-byte blocks (not owned; they must outlive the file).
    bool InitializeMemoryBlocks(const std::string& path, uint8_t** blocks, size_t byteLength, size_t baseOffset,
                                uint32_t options);

    // Reads the object stored under `pathID` into `object`, producing it first when `object` is null. A missing or
    // destroyed record leaves `object` as it was.
    void ReadObject(int32_t pathID, int instanceID, bool onLoadingThread, bool persistent, Object*& object);

    // The record exists and is not destroyed.
    bool IsAvailable(int32_t pathID) const;
    // Class ID of a record in the table (-1 for a path ID that is not in it).
    int GetClassID(int32_t pathID) const;
    // Path IDs, in table order, of every live record whose class can be produced here.
    void GetAllFileIDs(std::vector<int32_t>& pathIDs) const;
    // Path ID of the last record, 0 for an empty table.
    int32_t GetHighestID() const;
    // Sets has-destroyed-objects; true when the record existed, else a destroyed record is inserted in order.
    bool MarkDestroyed(int32_t pathID);
    // Appends an external record; returns the new count, which is the new record's local file ID.
    int AddExternalRef(const FileIdentifier& file);

    const std::vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const std::vector<SerializedObjectInfo>& GetObjectTable() const { return m_Objects; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    uint8_t GetEndianness() const { return m_Endianness; }
    uint32_t GetOptions() const { return m_Options; }
    size_t GetBaseOffset() const { return m_BaseOffset; }
    bool HasDestroyedObjects() const { return m_HasDestroyedObjects; }
    bool IsMemoryBacked() const { return m_MemoryBacked; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool ReadHeader();
    // Parses the metadata block in its byte order; false when it is damaged (the caller reports the file).
    bool ReadMetadata(const uint8_t* metadata, size_t size, bool bigEndian, uint32_t version, uint32_t dataOffset,
                      uint32_t dataEnd);
    const SerializedObjectInfo* FindObject(int32_t pathID) const;
    void FreeResourceImages();

    CacheReaderBase* m_ReadFile = nullptr;
    ResourceImageGroup m_ResourceImages;
    std::vector<SerializedObjectInfo> m_Objects; // ascending path IDs
    std::vector<FileIdentifier> m_Externals;
    std::string m_Path;
    std::string m_EngineVersion;
    size_t m_BaseOffset = 0;
    uint32_t m_Options = 0;
    uint32_t m_FormatVersion = 0;
    int32_t m_TargetPlatform = kSerializedFileTargetPlatformUnknown;
    uint8_t m_Endianness = 0;
    bool m_HasDestroyedObjects = false;
    bool m_MemoryBacked = false;
};
