#include "Runtime/SerializedFile/Tests/SerializedFileTestSupport.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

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
std::vector<std::string> gMessages;

int RecordMessage(int, const char* format, va_list args)
{
    gMessages.push_back(FormatStringV(format, args));
    return 0;
}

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

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void Store32BigEndian(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}
} // namespace

std::vector<uint8_t> ComposeFile(const ComposedFile& file)
{
    const bool big = file.endianness == 1;
    const uint32_t v = file.version;
    std::vector<uint8_t> metadata;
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
            const uint32_t low = uint32_t(uint64_t(object.pathID));
            const uint32_t high = uint32_t(uint64_t(object.pathID) >> 32);
            Put32(metadata, big ? high : low, big);
            Put32(metadata, big ? low : high, big);
        }
        else
        {
            Put32(metadata, uint32_t(object.pathID), big);
        }
        Put32(metadata, v >= 9 ? object.start : object.start + 20, big);
        Put32(metadata, object.size, big);
        Put32(metadata, uint32_t(object.typeID), big);
        Put16(metadata, object.classID, big);
        Put16(metadata, object.destroyed, big);
    }
    Put32(metadata, uint32_t(file.externals.size()), big);
    for (const FileIdentifier& external : file.externals)
    {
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

    std::vector<uint8_t> out(20, 0);
    if (v >= 9)
    {
        out.insert(out.end(), metadata.begin(), metadata.end());
        while (out.size() % 16 != 0)
            out.push_back(0);
        const size_t dataOffset = out.size();
        out.insert(out.end(), file.data.begin(), file.data.end());
        Store32BigEndian(out, 0, uint32_t(file.metadataSizeOverride >= 0 ? file.metadataSizeOverride : metadata.size()));
        Store32BigEndian(out, 4, uint32_t(file.fileSizeOverride >= 0 ? file.fileSizeOverride : out.size()));
        Store32BigEndian(out, 8, v);
        Store32BigEndian(out, 12, uint32_t(file.dataOffsetOverride >= 0 ? file.dataOffsetOverride : dataOffset));
        out[16] = file.endianness;
    }
    else
    {
        // Old layouts: object data right after the 20-byte header, then the endianness byte and the metadata.
        out.insert(out.end(), file.data.begin(), file.data.end());
        out.push_back(file.endianness);
        out.insert(out.end(), metadata.begin(), metadata.end());
        Store32BigEndian(out, 0,
                         uint32_t(file.metadataSizeOverride >= 0 ? file.metadataSizeOverride : metadata.size() + 1));
        Store32BigEndian(out, 4, uint32_t(file.fileSizeOverride >= 0 ? file.fileSizeOverride : out.size()));
        Store32BigEndian(out, 8, v);
    }
    return out;
}

std::vector<uint8_t> AssetBytes(const std::string& name, int32_t value, const std::vector<int32_t>& list,
                                int32_t localFileID, int32_t localPathID, int32_t externalFileID,
                                int32_t externalPathID)
{
    std::vector<uint8_t> out;
    Put32(out, uint32_t(name.size()), false);
    out.insert(out.end(), name.begin(), name.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
    Put32(out, uint32_t(value), false);
    Put32(out, uint32_t(list.size()), false);
    for (int32_t element : list)
        Put32(out, uint32_t(element), false);
    Put32(out, uint32_t(localFileID), false);
    Put32(out, uint32_t(localPathID), false);
    Put32(out, uint32_t(externalFileID), false);
    Put32(out, uint32_t(externalPathID), false);
    return out;
}

void FixedIdentities::Add(int instanceID, int32_t fileID, int32_t pathID)
{
    LocalSerializedObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileID;
    identifier.localIdentifierInFile = pathID;
    identities[instanceID] = identifier;
}

LocalSerializedObjectIdentifier FixedIdentities::InstanceIDToLocalIdentifierInFile(int instanceID)
{
    auto it = identities.find(instanceID);
    return it != identities.end() ? it->second : LocalSerializedObjectIdentifier();
}

int FixedIdentities::LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.localIdentifierInFile == 0)
        return 0;
    for (const auto& entry : identities)
    {
        if (entry.second.localSerializedFileIndex == identifier.localSerializedFileIndex &&
            entry.second.localIdentifierInFile == identifier.localIdentifierInFile)
            return entry.first;
    }
    return 0;
}

void SerializedFileTest::SetUp()
{
    gMessages.clear();
    SetConsolePrintHook(&RecordMessage);
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    InitializeObjectCore();
    FileTestAsset::RegisterClass();
    RegisterUnbuiltEngineClasses();
    BuildClassDerivationMatrix();
    SetPersistentObjectSource(&m_Identities);
}

void SerializedFileTest::TearDown()
{
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    SetConsolePrintHook(nullptr);
}

bool SerializedFileTest::Open(SerializedFile& file, const std::vector<uint8_t>& bytes, uint32_t options)
{
    m_Buffers.push_back(bytes);
    m_Blocks.push_back(m_Buffers.back().data());
    return file.InitializeMemoryBlocks("test.assets", &m_Blocks.back(), bytes.size(), 0, options);
}

const std::vector<std::string>& SerializedFileTest::Messages() const
{
    return gMessages;
}

void SerializedFileTest::ClearMessages()
{
    gMessages.clear();
}

bool SerializedFileTest::HasMessage(const std::string& text) const
{
    for (const std::string& message : gMessages)
    {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

Object* SerializedFileTest::Track(Object* object)
{
    if (object != nullptr)
        m_Objects.push_back(object);
    return object;
}
