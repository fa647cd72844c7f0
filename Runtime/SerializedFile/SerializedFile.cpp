// Reading serialized files: the header, the metadata (object table, externals, version checks) and single objects.
#include "Runtime/SerializedFile/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheReader.h"

// A file's engine version string must equal this exactly, unless that string contains a newline;
// the version error message prints this value as the expected one.
const char* const kSerializedFileEngineVersion = "4.3.4f1";

namespace
{
// The one class that old data stores under another ID.
constexpr int kLegacyClassID = 1012;
// While the object table is read, both the type ID and the class ID of each record are remapped
// from the legacy value to this one.
constexpr int kCurrentClassID = 1011;

// Reverses the four bytes, for example 0x11223344 becomes 0x44332211.
inline uint32_t SwapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// Header fields are always big-endian, whatever endianness flag the file carries.
inline uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// A cursor over the metadata block. Every read checks that it stays inside the block; the first read that would
// leave it marks the cursor failed and every later read fails too.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, size_t size, bool bigEndian)
        : m_Data(data), m_Size(size), m_BigEndian(bigEndian)
    {
    }

    // The four bytes are copied as they lie and swapped only when the block is big-endian. A
    // failed read leaves `value` unchanged.
    bool Read32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        std::memcpy(&value, m_Data + m_Position, 4);
        if (m_BigEndian)
            value = SwapBytes32(value);
        m_Position += 4;
        return true;
    }
    // The 32 bits are reinterpreted, so 0xFFFFFFFF comes out as -1.
    bool Read32(int32_t& value)
    {
        uint32_t raw = 0;
        if (!Read32(raw))
            return false;
        value = int32_t(raw);
        return true;
    }
    bool Read16(uint16_t& value)
    {
        if (!Has(2))
            return false;
        std::memcpy(&value, m_Data + m_Position, 2);
        if (m_BigEndian)
            value = uint16_t((value >> 8) | (value << 8));
        m_Position += 2;
        return true;
    }
    // An 8-byte path ID keeps its low 32 bits: the first word in little-endian files, the second in big-endian ones.
    bool ReadLongPathID(int32_t& value)
    {
        uint32_t first = 0;
        uint32_t second = 0;
        // Both words are consumed even though only one is kept, so the cursor ends past the whole
        // 8-byte ID.
        if (!Read32(first) || !Read32(second))
            return false;
        value = int32_t(m_BigEndian ? second : first);
        return true;
    }
    // Bytes up to a NUL, which must lie inside the block.
    bool ReadString(std::string& value)
    {
        // A position equal to the size means no bytes remain, so there is no room even for the
        // NUL.
        if (m_Failed || m_Position >= m_Size)
            return Fail();
        const void* end = std::memchr(m_Data + m_Position, 0, m_Size - m_Position);
        if (end == nullptr)
            return Fail();
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (m_Data + m_Position));
        value.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        // The NUL is skipped too: for "ab\0" at position 0, length is 2 and the position becomes
        // 3.
        m_Position += length + 1;
        return true;
    }
    bool Skip(size_t count)
    {
        if (!Has(count))
            return false;
        m_Position += count;
        return true;
    }
    // After a failure this reports 0, so the count checks that divide or compare against it refuse
    // any nonzero count.
    size_t Remaining() const { return m_Failed ? 0 : m_Size - m_Position; }

private:
    bool Has(size_t count)
    {
        // The check is written as a subtraction so it cannot overflow, which holds because the
        // position never passes the size.
        if (m_Failed || count > m_Size - m_Position)
            return Fail();
        return true;
    }
    bool Fail()
    {
        m_Failed = true;
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_BigEndian;
    bool m_Failed = false;
};

bool IsExpectedEngineVersion(const std::string& version)
{
    // With a newline, only the text after it matters and it must be exactly "1"; "anything\n1"
    // passes, and "anything\n10" does not.
    const size_t newline = version.find('\n');
    if (newline != std::string::npos)
        return version.compare(newline + 1, std::string::npos, "1") == 0;
    return version == kSerializedFileEngineVersion;
}
} // namespace

bool IsSafeExternalPathName(const std::string& path)
{
    // An empty path is allowed. Rejected are paths starting with a slash, a backslash or '~',
    // drive-style paths, and any path with a ".." component.
    if (path.empty())
        return true;
    if (path[0] == '/' || path[0] == '\\' || path[0] == '~')
        return false;
    // "C:" and the like.
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    // Each pass takes the text up to the next slash or backslash. After the last component, start
    // becomes size + 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component of exactly ".." is refused: "a/../b" fails, but "a..b" and "...",
        // which are not "..", pass.
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

SerializedFile::SerializedFile() = default;

// The file owns its reader and its resource images, and deletes both here.
SerializedFile::~SerializedFile()
{
    delete m_ReadFile;
    FreeResourceImages();
}

void SerializedFile::FreeResourceImages()
{
    for (ResourceImage*& image : m_ResourceImages.resourceImages)
    {
        // Pointers are nulled after deletion, so a second call, such as the one from the
        // destructor after InitializeRead, deletes nothing twice.
        delete image;
        image = nullptr;
    }
}

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& images, size_t cacheBlockSize,
                                    size_t cachedBlockCount, uint32_t options, size_t baseOffset)
{
    delete m_ReadFile;
    m_ReadFile = new FileCacherRead(path, cacheBlockSize, cachedBlockCount);
    FreeResourceImages();
    // The images now held are deleted by this file later, through FreeResourceImages.
    m_ResourceImages = images;
    m_Path = path;
    // kTransferFromSerializedFile is always added to whatever options the caller passes.
    m_Options = options | kTransferFromSerializedFile;
    m_BaseOffset = baseOffset;
    return ReadHeader();
}

bool SerializedFile::InitializeMemoryBlocks(const std::string& path, uint8_t** blocks, size_t byteLength,
                                            size_t baseOffset, uint32_t options)
{
    m_MemoryBacked = true;
    delete m_ReadFile;
    m_ReadFile = new MemoryCacherReadBlocks(blocks, byteLength, kSerializedFileMemoryBlockSize);
    m_Path = path;
    m_Options = options | kTransferFromSerializedFile;
    m_BaseOffset = baseOffset;
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    // All offsets in the file are relative to m_BaseOffset, so the file can sit inside a larger
    // stream.
    const size_t streamLength = m_ReadFile->GetFileLength();
    // A base offset at or past the end gives 0 instead of an unsigned wrap.
    const size_t available = streamLength > m_BaseOffset ? streamLength - m_BaseOffset : 0;
    // Header problems are silent: the caller drops the file.
    if (available < kSerializedFileHeaderSize)
        return false;

    uint8_t header[kSerializedFileHeaderSize];
    ReadFileCache(*m_ReadFile, header, m_BaseOffset, sizeof(header));
    const uint32_t metadataSize = ReadBigEndian32(header + 0);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);

    // An all-ones metadata size, version 1 and versions newer than the current one are refused
    // before any layout is chosen.
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kSerializedFileCurrentVersion)
        return false;

    size_t metadataStart = 0;
    size_t metadataLength = 0;
    uint32_t dataEnd = 0;
    uint8_t endianness = 0;
    // From version 9, the metadata follows the header directly, and the endianness byte is in the
    // header.
    if (version >= 9)
    {
        // The declared file size must fit in the stream, and data must not start past the file's
        // end.
        if (fileSize > available || dataOffset > fileSize)
            return false;
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        // The metadata must lie inside the file, or reading it would run past what belongs to the file.
        if (metadataStart + metadataLength > fileSize)
            return false;
        endianness = header[16];
        dataEnd = fileSize;
    }
    else
    {
        // Before version 9, the metadata sits at the end of the file, with the endianness byte as
        // its first byte.
        if (metadataSize == 0 || fileSize > available || metadataSize > fileSize)
            return false;
        ReadFileCache(*m_ReadFile, &endianness, m_BaseOffset + (fileSize - metadataSize), 1);
        // For example, with fileSize 1000 and metadataSize 100: the endianness byte is at 900, the
        // metadata is the 99 bytes from 901, and object data must end by 900.
        metadataStart = size_t(fileSize - metadataSize) + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    // Only 0 (little-endian) and 1 (big-endian) are accepted.
    if (endianness > 1)
        return false;

    std::vector<uint8_t> metadata(metadataLength);
    if (metadataLength != 0)
        ReadFileCache(*m_ReadFile, metadata.data(), m_BaseOffset + metadataStart, metadataLength);
    m_FormatVersion = version;
    m_Endianness = endianness;
    // On failure, the partly filled tables are cleared, so no entries from a refused file remain.
    // Only metadata failures print the corruption error.
    if (!ReadMetadata(metadata.data(), metadata.size(), endianness == 1, version, dataOffset, dataEnd))
    {
        m_Objects.clear();
        m_Externals.clear();
        ErrorString(FormatString("Failed to read file '%s' because it is corrupted.", m_Path.c_str()));
        return false;
    }
    return true;
}

bool SerializedFile::ReadMetadata(const uint8_t* metadata, size_t size, bool bigEndian, uint32_t version,
                                  uint32_t dataOffset, uint32_t dataEnd)
{
    MetadataCursor cursor(metadata, size, bigEndian);

    if (version >= 7 && !cursor.ReadString(m_EngineVersion))
        return false;

    if (version >= 8)
    {
        // From version 8, the file must name exactly this build's target platform.
        if (!cursor.Read32(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(FormatString(
                "The file can not be loaded because it was created for another build target that is not compatible "
                "with this platform.\nPlease make sure to build asset bundles using the build target platform that "
                "it is used by.\nFile's Build target is: %d\n",
                m_TargetPlatform));
            return false;
        }
    }

    uint32_t typeTreeCount = 0;
    if (!cursor.Read32(typeTreeCount))
        return false;
    if (typeTreeCount != 0)
    {
        // The type trees would sit between this count and the object table; their layout is not part of this
        // format, so everything after them would be read from the wrong place. The file is refused.
        ErrorString("Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");
        return false;
    }

    uint32_t longObjectIDs = 0;
    // Before version 7 there is no flag, and path IDs are always 4 bytes.
    if (version >= 7 && !cursor.Read32(longObjectIDs))
        return false;

    uint32_t objectCount = 0;
    if (!cursor.Read32(objectCount))
        return false;
    // A count above Remaining() / recordSize is refused before memory is reserved. The cursor
    // still checks each field as it is read.
    const size_t recordSize = longObjectIDs != 0 ? 20 : 16;
    // A damaged count must not make us reserve more than the block can hold.
    if (objectCount > cursor.Remaining() / recordSize)
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info;
        uint32_t start = 0;
        uint32_t typeID = 0;
        uint16_t classID = 0;
        if (longObjectIDs != 0 ? !cursor.ReadLongPathID(info.pathID) : !cursor.Read32(info.pathID))
            return false;
        if (!cursor.Read32(start) || !cursor.Read32(info.byteSize) || !cursor.Read32(typeID) ||
            !cursor.Read16(classID) || !cursor.Read16(info.isDestroyed))
            return false;
        // The start is computed in 64 bits so adding dataOffset cannot wrap: start 0xFFFFFFF0 plus
        // offset 0x20 would wrap to 0x10 in 32 bits.
        const uint64_t absoluteStart = uint64_t(start) + dataOffset;
        // The start and the size must each be below 2^31, and the object must end within dataEnd.
        // With dataEnd 1000, start 900 and byteSize 200, the object is refused.
        if ((absoluteStart & 0xFFFFFFFF80000000ull) != 0 || (info.byteSize & 0x80000000u) != 0 ||
            absoluteStart + info.byteSize > dataEnd)
            return false;
        info.byteStart = uint32_t(absoluteStart);
        info.typeID = int32_t(typeID) == kLegacyClassID ? kCurrentClassID : int32_t(typeID);
        info.classID = int16_t(int(classID) == kLegacyClassID ? kCurrentClassID : int(classID));
        // Lookups are binary searches: a table out of order (or with a path ID twice) would hide objects or find
        // the wrong one, so it is refused.
        if (!m_Objects.empty() && info.pathID <= m_Objects.back().pathID)
            return false;
        m_Objects.push_back(info);
    }

    // The engine version is checked only when the file holds objects and is not a built-in
    // resource file.
    if (!m_Objects.empty() && (m_Options & kTransferFromBuiltinResource) == 0 &&
        !IsExpectedEngineVersion(m_EngineVersion))
    {
        ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                                 "version: %s.",
                                 m_Path.c_str(), kSerializedFileEngineVersion, m_EngineVersion.c_str()));
        return false;
    }

    uint32_t externalCount = 0;
    if (!cursor.Read32(externalCount))
        return false;
    // Every record holds at least its path's NUL.
    if (externalCount > cursor.Remaining())
        return false;
    m_Externals.clear();
    m_Externals.reserve(externalCount);
    for (uint32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier file;
        std::string ignored;
        // From version 6, each external starts with a string that is read and discarded.
        if (version >= 6 && !cursor.ReadString(ignored))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : file.guid.data)
            {
                if (!cursor.Read32(word))
                    return false;
            }
            if (!cursor.Read32(file.type))
                return false;
        }
        if (!cursor.ReadString(file.pathName))
            return false;
        // One unsafe path refuses the whole file, and the tables are then cleared by ReadHeader.
        if (!IsSafeExternalPathName(file.pathName))
            return false;
        m_Externals.push_back(file);
    }

    std::string trailing;
    // From version 5, the metadata ends with one more string that is read and discarded.
    if (version >= 5 && !cursor.ReadString(trailing))
        return false;
    return true;
}

const SerializedObjectInfo* SerializedFile::FindObject(int32_t pathID) const
{
    // The lower-bound search depends on the ascending order enforced when reading and kept by
    // MarkDestroyed.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectInfo& info, int32_t id) { return info.pathID < id; });
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    return &*it;
}

void SerializedFile::ReadObject(int32_t pathID, int instanceID, bool onLoadingThread, bool persistent,
                                Object*& object)
{
    const SerializedObjectInfo* info = FindObject(pathID);
    // For an unknown or destroyed path ID, `object` is left as passed; a null pointer stays null.
    if (info == nullptr || info->isDestroyed != 0 || m_ReadFile == nullptr)
        return;

    if (object == nullptr)
    {
        // A new object is created only when the caller passes none. It gets the table's class ID
        // and the caller's instance ID.
        object = Object::CreateObjectOfClass(info->classID, instanceID, kMemBaseObject,
                                             onLoadingThread ? kCreateFromOtherThread : kCreateDefault);
        if (object == nullptr)
        {
            ErrorString(FormatString("Could not produce class with ID %d", int(info->classID)));
            return;
        }
    }
    object->SetIsPersistent(persistent);

    // Object data of big-endian files is never read: the object keeps its defaults.
    if (m_Endianness == 0)
    {
        // Every object read resolves file references; the loading-thread flag is added only when
        // the caller says so.
        const uint32_t options =
            m_Options | kTransferFileReferences | (onLoadingThread ? uint32_t(kTransferOnLoadingThread) : 0u);
        BinaryReadTransfer transfer(options);
        CachedStreamReader& reader = transfer.GetCachedReader();
        const size_t start = m_BaseOffset + info->byteStart;
        // The reader is limited to this object's byte range, starting from the base offset plus
        // the record's start.
        reader.InitRead(*m_ReadFile, start, info->byteSize);
        reader.SetResourceImageGroup(m_ResourceImages);
        object->VirtualRedirectTransfer(transfer);
        const size_t end = reader.End();
        const int read = int(end - start);
        // A size mismatch is only reported: the object is kept with whatever was read.
        if (read != int(info->byteSize))
        {
            if (info->classID == ClassID(MonoBehaviour))
                ErrorString(FormatString("A script behaviour has a different serialization layout when loading. "
                                         "(Read %d bytes but expected %d bytes)\nDid you #ifdef CORVANE_EDITOR a "
                                         "section of your serialized properties in any of your scripts?",
                                         read, int(info->byteSize)));
            else
                ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but "
                                         "expected %d bytes)",
                                         Object::ClassIDToString(info->classID).c_str(), read, int(info->byteSize)));
        }
    }

    // Objects from built-in resource files get hide flags 15, whether or not their data was read.
    if ((m_Options & kTransferFromBuiltinResource) != 0)
        object->SetHideFlags(15);
}

bool SerializedFile::IsAvailable(int32_t pathID) const
{
    const SerializedObjectInfo* info = FindObject(pathID);
    return info != nullptr && info->isDestroyed == 0;
}

int SerializedFile::GetClassID(int32_t pathID) const
{
    const SerializedObjectInfo* info = FindObject(pathID);
    return info != nullptr ? info->classID : -1;
}

void SerializedFile::GetAllFileIDs(std::vector<int32_t>& pathIDs) const
{
    // IDs are appended without clearing `pathIDs`. Destroyed records are skipped, as are classes
    // that have no record, no factory or are abstract.
    for (const SerializedObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const ClassRecord* record = Object::FindClassRecord(info.classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            continue;
        pathIDs.push_back(info.pathID);
    }
}

int32_t SerializedFile::GetHighestID() const
{
    // The table is ascending, so its last entry holds the highest path ID.
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

bool SerializedFile::MarkDestroyed(int32_t pathID)
{
    // The flag is set even when the path ID was unknown.
    m_HasDestroyedObjects = true;
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectInfo& info, int32_t id) { return info.pathID < id; });
    if (it != m_Objects.end() && it->pathID == pathID)
    {
        it->isDestroyed = 1;
        return true;
    }
    SerializedObjectInfo info;
    info.pathID = pathID;
    info.isDestroyed = 1;
    // An unknown ID is inserted as a destroyed placeholder at its sorted position, which keeps the
    // binary searches valid. The return value tells whether the ID already existed.
    m_Objects.insert(it, info);
    return false;
}

int SerializedFile::AddExternalRef(const FileIdentifier& file)
{
    m_Externals.push_back(file);
    // The returned count is the new entry's 1-based position in the list.
    return int(m_Externals.size());
}
