// Writing serialized files: object data through the binary write visitor, then header and metadata around it.
#include "Runtime/SerializedFile/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheWriter.h"

namespace
{
// Object data starts on these boundaries. Padding inside an object counts from its first byte, so its start must
// be a multiple of 4; the data block itself starts on a 16-byte boundary.
enum
{
    // The data offset is the end of the 20-byte header plus the metadata, rounded up to 16, so the
    // data block's first byte sits on a 16-byte boundary of the image.
    kDataOffsetAlignment = 16,
    // Each object's start, counted from the data offset, is rounded up to 8. For example, an
    // object of 13 bytes at 0 puts the next one at 16. Because the data offset is a multiple of
    // 16, every object also lands on an 8-byte boundary of the whole file.
    kObjectAlignment = 8,
};

// Rounds up by integer division: value 13 with alignment 8 gives (20 / 8) * 8 = 16. A value that
// is already a multiple comes back unchanged, and 0 stays 0.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Low byte first, so 0x01020304 is appended as 04 03 02 01; the metadata is little-endian because
// the header's endianness byte is written as 0.
void AppendLittle32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void AppendLittle16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Strings in the metadata carry no length prefix; they end at the single zero byte appended after
// the characters.
void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Most significant byte first: the 20-byte header is big-endian whatever byte order the metadata
// and data use.
void StoreBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}
} // namespace

// Answers the object core's reference questions while objects are written; everything else goes to the source that
// was installed before.
class SerializedFileWriter::ReferenceSource : public PersistentObjectSource
{
public:
    // Swaps itself in as the global persistent object source on construction and keeps the
    // previous one, so the lifetime of a ReferenceSource bounds the redirection. It keeps only a
    // reference to the identity map, which must outlive it.
    ReferenceSource(const std::map<int, std::pair<int32_t, int32_t>>& identities)
        : m_Identities(identities), m_Previous(GetPersistentObjectSource())
    {
        SetPersistentObjectSource(this);
    }
    // Puts the previous source back, also when WriteToMemory returns early from inside the scope
    // that owns this object.
    ~ReferenceSource() override { SetPersistentObjectSource(m_Previous); }

    // Loading questions are not answered here: they are passed on, and with no previous source
    // they yield null, false or 0.
    Object* LoadFromFile(int instanceID) override
    {
        return m_Previous != nullptr ? m_Previous->LoadFromFile(instanceID) : nullptr;
    }
    Object* ReadObjectOnLoadingThread(int instanceID) override
    {
        return m_Previous != nullptr ? m_Previous->ReadObjectOnLoadingThread(instanceID) : nullptr;
    }
    bool IsObjectAvailable(int instanceID) override
    {
        return m_Previous != nullptr && m_Previous->IsObjectAvailable(instanceID);
    }
    void DetachObjectFromFile(int instanceID, int mode) override
    {
        if (m_Previous != nullptr)
            m_Previous->DetachObjectFromFile(instanceID, mode);
    }
    // The one question answered here: an instance ID found in m_Identities becomes (file index,
    // path ID). An unknown nonzero ID gets the default identifier and is recorded, so the write
    // can be refused once the object's transfer ends. An unknown 0, a null reference, is not
    // recorded.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) override
    {
        LocalSerializedObjectIdentifier identifier;
        auto it = m_Identities.find(instanceID);
        if (it != m_Identities.end())
        {
            identifier.localSerializedFileIndex = it->second.first;
            identifier.localIdentifierInFile = it->second.second;
        }
        else if (instanceID != 0)
        {
            m_Unresolved.insert(instanceID);
        }
        return identifier;
    }
    int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        return m_Previous != nullptr ? m_Previous->LocalIdentifierInFileToInstanceID(identifier) : 0;
    }

    // The set is never cleared, but WriteToMemory stops at the first object that leaves an entry,
    // and the error names the smallest recorded instance ID.
    std::set<int>& Unresolved() { return m_Unresolved; }

private:
    const std::map<int, std::pair<int32_t, int32_t>>& m_Identities;
    PersistentObjectSource* m_Previous;
    std::set<int> m_Unresolved;
};

SerializedFileWriter::SerializedFileWriter()
    : m_EngineVersion(kSerializedFileEngineVersion), m_TargetPlatform(kSerializedFileTargetPlatform)
{
}

// The path is checked before it is stored, so a refused path takes no file ID. The returned ID is
// the new count: the third accepted external gets 3, which is what m_FileID 3 names.
int SerializedFileWriter::AddExternal(const FileIdentifier& file)
{
    if (!IsSafeExternalPathName(file.pathName))
    {
        ErrorString(FormatString("The external file '%s' is not a name inside the data folder", file.pathName.c_str()));
        return -1;
    }
    m_Externals.push_back(file);
    return int(m_Externals.size());
}

// A linear scan refuses a repeated path ID and also the same object under a new path ID. An
// accepted object is mapped to file 0, so references to it are written as (0, pathID).
bool SerializedFileWriter::AddObject(Object& object, int32_t pathID)
{
    if (pathID == 0)
    {
        ErrorString("Path ID 0 names no object and cannot be written");
        return false;
    }
    for (const Entry& entry : m_Objects)
    {
        if (entry.pathID == pathID || entry.object == &object)
        {
            ErrorString(FormatString("The path ID %d or its object is already in the file", pathID));
            return false;
        }
    }
    m_Objects.push_back({&object, pathID});
    // Assignment, so this replaces an earlier AddExternalObject mapping for the same instance ID.
    m_Identities[object.GetInstanceID()] = std::make_pair(0, pathID);
    return true;
}

// The file ID must name an external already added (1 to count), so externals have to be added
// before the objects that point into them. A later call for the same instance ID, including one
// added with AddObject, replaces its mapping.
bool SerializedFileWriter::AddExternalObject(int instanceID, int localFileID, int32_t pathID)
{
    if (localFileID < 1 || size_t(localFileID) > m_Externals.size() || pathID == 0 || instanceID == 0)
    {
        ErrorString(FormatString("No external file %d to reference path ID %d in", localFileID, pathID));
        return false;
    }
    m_Identities[instanceID] = std::make_pair(localFileID, pathID);
    return true;
}

// Three passes: each object is transferred into its own buffer, the metadata is built from the
// resulting sizes, and then header, metadata and data are laid into `out`. The sort works on a
// copy, so m_Objects keeps insertion order while the table is written in ascending path IDs.
bool SerializedFileWriter::WriteToMemory(dynamic_array<uint8_t>& out)
{
    // Cleared first, so every failing return leaves `out` empty.
    out.clear();
    std::vector<Entry> objects = m_Objects;
    std::sort(objects.begin(), objects.end(), [](const Entry& a, const Entry& b) { return a.pathID < b.pathID; });

    // Object data first: each object into a buffer of its own, so its padding counts from its first byte.
    std::vector<dynamic_array<uint8_t>> data(objects.size());
    {
        // Scoped so that the previous persistent object source is back before the metadata is
        // built, and on each early return.
        ReferenceSource references(m_Identities);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            Object& object = *objects[i].object;
            MemoryCacheWriter sink(data[i]);
            BinaryWriteTransfer transfer(kTransferFileReferences);
            transfer.GetCachedWriter().InitWrite(sink);
            object.VirtualRedirectTransfer(transfer);
            const size_t position = transfer.GetCachedWriter().GetPosition();
            // Fails when the cached writer cannot complete, or when the buffer holds a different
            // number of bytes than the position the transfer reached.
            if (!transfer.GetCachedWriter().CompleteWriting() || position != data[i].size())
            {
                ErrorString(FormatString("Writing the %s with path ID %d failed", object.GetClassName().c_str(),
                                         objects[i].pathID));
                return false;
            }
            // Checked after each object, so the error names the first object, in path-ID order,
            // that referenced an unmapped instance.
            if (!references.Unresolved().empty())
            {
                ErrorString(FormatString("The %s with path ID %d references instance ID %d, which is neither in the "
                                         "file nor declared external",
                                         object.GetClassName().c_str(), objects[i].pathID,
                                         *references.Unresolved().begin()));
                return false;
            }
        }
    }

    std::vector<uint8_t> metadata;
    AppendString(metadata, m_EngineVersion);
    AppendLittle32(metadata, uint32_t(m_TargetPlatform));
    AppendLittle32(metadata, 0); // no type trees
    AppendLittle32(metadata, 0); // 4-byte path IDs
    AppendLittle32(metadata, uint32_t(objects.size()));
    // Runs over the data block relative to the data offset; after the loop it holds the block's
    // total length, including alignment gaps.
    size_t start = 0;
    std::vector<size_t> starts(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        start = AlignUp(start, kObjectAlignment);
        starts[i] = start;
        const int classID = objects[i].object->GetClassID();
        AppendLittle32(metadata, uint32_t(objects[i].pathID));
        AppendLittle32(metadata, uint32_t(start));
        AppendLittle32(metadata, uint32_t(data[i].size()));
        // The class ID is written twice: as the 32-bit type ID and cut to 16 bits as the class
        // field. The final 16-bit word, the destroyed flag, is always 0.
        AppendLittle32(metadata, uint32_t(classID));
        AppendLittle16(metadata, uint16_t(classID));
        AppendLittle16(metadata, 0);
        start += data[i].size();
    }
    // Each external record is an empty string, the four GUID words, the type and then the path, in
    // that order.
    AppendLittle32(metadata, uint32_t(m_Externals.size()));
    for (const FileIdentifier& file : m_Externals)
    {
        AppendString(metadata, "");
        for (uint32_t word : file.guid.data)
            AppendLittle32(metadata, word);
        AppendLittle32(metadata, uint32_t(file.type));
        AppendString(metadata, file.pathName);
    }
    AppendString(metadata, "");

    // For example, 137 bytes of metadata give 20 + 137 = 157, which rounds up to a data offset of
    // 160.
    const size_t dataOffset = AlignUp(kSerializedFileHeaderSize + metadata.size(), kDataOffsetAlignment);
    // `start` ends right after the last object, so the file has no padding after its final byte.
    const size_t fileSize = dataOffset + start;
    // Starts and sizes are stored with their top bit clear.
    if (fileSize > 0x7FFFFFFFu)
    {
        ErrorString("The serialized file would exceed 2 GB");
        return false;
    }

    // Zero-filled, so the gaps between objects, the padding before the data offset and the three
    // reserved header bytes all stay 0.
    out.resize_initialized(fileSize, 0);
    uint8_t* bytes = out.data();
    StoreBigEndian32(bytes + 0, uint32_t(metadata.size()));
    StoreBigEndian32(bytes + 4, uint32_t(fileSize));
    StoreBigEndian32(bytes + 8, kSerializedFileCurrentVersion);
    StoreBigEndian32(bytes + 12, uint32_t(dataOffset));
    bytes[16] = 0; // little-endian metadata and data
    std::memcpy(bytes + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // An object that wrote nothing is skipped, so memcpy never gets the data pointer of an
        // empty buffer.
        if (!data[i].empty())
            std::memcpy(bytes + dataOffset + starts[i], data[i].data(), data[i].size());
    }
    return true;
}

// The whole image is built first, so a refused object or unmapped reference returns before any
// file is opened. A failed Open returns false without a message from here.
bool SerializedFileWriter::WriteToFile(const std::string& path)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    if (!WriteToMemory(image))
        return false;
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    const bool written = file.Write(0, image.data(), image.size());
    // Close runs even when Write failed, and its result counts too; either failure removes
    // whatever was written at `path`.
    const bool closed = file.Close();
    if (!written || !closed)
    {
        ErrorString(FormatString("Could not write the serialized file '%s'", path.c_str()));
        DeleteFileOrDirectory(path);
        return false;
    }
    return true;
}
