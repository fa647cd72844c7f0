/*
 * Gives the serialized-file tests their test asset's field order and the means to build file
 * images by hand. ComposeFile turns a ComposedFile into the bytes of a serialized file in one of
 * several format versions, with little- or big-endian metadata and optional header overrides,
 * while AssetBytes produces a FileTestAsset's object bytes in the same order as its Transfer. The
 * fixture's SetUp starts console capture and a fresh object core and registers the classes before
 * any test runs; TearDown destroys every tracked object before stopping the core. Open keeps each
 * buffer alive for as long as the files that point into it.
 */
#include "Runtime/SerializedFile/Tests/SerializedFileTestSupport.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ByteBuilder.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

// The field order here (the NamedObject fields, then value, list and the two references) is the
// order AssetBytes writes, so changing one means changing the other.
template<class TransferFunction>
void FileTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_List);
    TRANSFER(m_Local);
    TRANSFER(m_External);
}
IMPLEMENT_CLASS(FileTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(FileTestAsset)

namespace
{
// Writes four bytes in the chosen order: 0x01020304 comes out as 01 02 03 04 big-endian and 04 03
// 02 01 little-endian.
void Put32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t value, bool bigEndian)
{
    out.push_back(uint8_t(bigEndian ? value >> 8 : value));
    out.push_back(uint8_t(bigEndian ? value : value >> 8));
}

// Strings are stored NUL-terminated with no length prefix.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> ComposeFile(const ComposedFile& file)
{
    const bool big = file.endianness == 1;
    const uint32_t v = file.version;
    std::vector<uint8_t> metadata;
    // Each version gate adds one field: engine version and the long-ID flag from 7, platform from
    // 8.
    if (v >= 7)
        PutString(metadata, file.engineVersion);
    if (v >= 8)
        Put32(metadata, uint32_t(file.platform), big);
    Put32(metadata, file.typeTreeCount, big);
    if (v >= 7)
        Put32(metadata, file.longObjectIDs ? 1 : 0, big);
    Put32(metadata, uint32_t(file.objects.size()), big);
    for (const ComposedObject& object : file.objects)
    {
        if (file.longObjectIDs)
        {
            // A 64-bit path ID goes out as two words; big-endian puts the high word first, so the
            // eight bytes form one 64-bit value in the file's byte order.
            const uint32_t low = uint32_t(uint64_t(object.pathID));
            const uint32_t high = uint32_t(uint64_t(object.pathID) >> 32);
            Put32(metadata, big ? high : low, big);
            Put32(metadata, big ? low : high, big);
        }
        else
        {
            Put32(metadata, uint32_t(object.pathID), big);
        }
        // From version 9 the start is relative to the data block; older layouts store it from the
        // file start, hence the 20-byte header is added.
        Put32(metadata, v >= 9 ? object.start : object.start + 20, big);
        Put32(metadata, object.size, big);
        Put32(metadata, uint32_t(object.typeID), big);
        Put16(metadata, object.classID, big);
        Put16(metadata, object.destroyed, big);
    }
    Put32(metadata, uint32_t(file.externals.size()), big);
    for (const FileIdentifier& external : file.externals)
    {
        // Version 6 and later put an empty string before each external's other fields.
        if (v >= 6)
            PutString(metadata, "");
        if (v >= 5)
        {
            for (uint32_t word : external.guid.data)
                Put32(metadata, word, big);
            Put32(metadata, uint32_t(external.type), big);
        }
        PutString(metadata, external.pathName);
    }
    if (v >= 5)
        PutString(metadata, "");

    // The 20-byte header is reserved as zeros and filled in once all sizes are known.
    std::vector<uint8_t> out(20, 0);
    if (v >= 9)
    {
        out.insert(out.end(), metadata.begin(), metadata.end());
        // The data block starts on a 16-byte boundary: a 20-byte header plus 37 bytes of metadata
        // is 57, padded to 64, which becomes the data offset.
        while (out.size() % 16 != 0)
            out.push_back(0);
        const size_t dataOffset = out.size();
        out.insert(out.end(), file.data.begin(), file.data.end());
        StoreFileHeader(out, uint32_t(file.metadataSizeOverride >= 0 ? file.metadataSizeOverride : metadata.size()),
                        uint32_t(file.fileSizeOverride >= 0 ? file.fileSizeOverride : out.size()), v,
                        uint32_t(file.dataOffsetOverride >= 0 ? file.dataOffsetOverride : dataOffset));
        // The endianness byte is written after StoreFileHeader, at offset 16 of the header.
        out[16] = file.endianness;
    }
    else
    {
        // Old layouts: object data right after the 20-byte header, then the endianness byte and the metadata.
        out.insert(out.end(), file.data.begin(), file.data.end());
        out.push_back(file.endianness);
        out.insert(out.end(), metadata.begin(), metadata.end());
        StoreBigEndian32(out, 0,
                         uint32_t(file.metadataSizeOverride >= 0 ? file.metadataSizeOverride : metadata.size() + 1));
        StoreBigEndian32(out, 4, uint32_t(file.fileSizeOverride >= 0 ? file.fileSizeOverride : out.size()));
        StoreBigEndian32(out, 8, v);
    }
    return out;
}

std::vector<uint8_t> AssetBytes(const std::string& name, int32_t value, const std::vector<int32_t>& list,
                                int32_t localFileID, int32_t localPathID, int32_t externalFileID,
                                int32_t externalPathID)
{
    // Uses the test byte builder; references go in as raw (file ID, path ID) pairs, with no
    // remapping.
    Bytes out;
    out.string(name.c_str()).i32(value).u32(uint32_t(list.size()));
    for (int32_t element : list)
        out.i32(element);
    out.i32(localFileID).i32(localPathID).i32(externalFileID).i32(externalPathID);
    return out.data;
}

void SerializedFileTest::SetUp()
{
    // Capture starts first so that messages from registration are recorded, and the core is
    // restarted before the class registrations and derivation matrix that depend on it.
    ConsoleCapture::Start();
    RestartObjectCore();
    FileTestAsset::RegisterClass();
    RegisterUnbuiltEngineClasses();
    BuildClassDerivationMatrix();
    SetPersistentObjectSource(&m_Identities);
}

void SerializedFileTest::TearDown()
{
    // Tracked objects are destroyed while the object core still runs.
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    StopObjectCore();
    ConsoleCapture::Stop();
}

bool SerializedFileTest::Open(SerializedFile& file, const std::vector<uint8_t>& bytes, uint32_t options)
{
    // The deques keep earlier elements in place as they grow, so the pointers earlier files hold
    // to a buffer and to its block pointer stay valid.
    m_Buffers.push_back(bytes);
    m_Blocks.push_back(m_Buffers.back().data());
    return file.InitializeMemoryBlocks("test.assets", &m_Blocks.back(), bytes.size(), 0, options);
}

// Ignores null and returns its argument, so calls can be wrapped around a creation or a read
// result.
Object* SerializedFileTest::Track(Object* object)
{
    if (object != nullptr)
        m_Objects.push_back(object);
    return object;
}
