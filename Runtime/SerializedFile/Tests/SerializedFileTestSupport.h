// What the serialized-file tests share: a small asset class, a hand-made file composer for damaged and old
// layouts, and a fixture with a fixed table of file identities standing in for the persistent manager (console
// messages are recorded by ConsoleCapture).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FixedIdentities.h"

enum
{
    CLASS_FileTestAsset = 214,
    CLASS_FileTestUnbuilt = 215,
};

// name, a number, a list of numbers and two references.
class FileTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(FileTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit FileTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    void SetNameForTest(const std::string& name) { SetName(name.c_str()); }

    int32_t m_Value = 0;
    std::vector<int32_t> m_List;
    PPtr<Object> m_Local;
    PPtr<Object> m_External;
};

// One object record of a composed file.
struct ComposedObject
{
    int64_t pathID = 1;
    uint32_t start = 0; // relative to the data block (the composer adds the header for old layouts)
    uint32_t size = 0;
    int32_t typeID = CLASS_FileTestAsset;
    uint16_t classID = CLASS_FileTestAsset;
    uint16_t destroyed = 0;
};

// Every field of a file, so that tests can damage any of them.
struct ComposedFile
{
    uint32_t version = 9;
    uint8_t endianness = 0;
    std::string engineVersion = "4.3.4f1";
    int32_t platform = 9;
    uint32_t typeTreeCount = 0;
    bool longObjectIDs = false;
    std::vector<ComposedObject> objects;
    std::vector<FileIdentifier> externals;
    std::vector<uint8_t> data; // object data block
    // Overrides applied after composing (version 9 header fields).
    int64_t metadataSizeOverride = -1;
    int64_t fileSizeOverride = -1;
    int64_t dataOffsetOverride = -1;
};

std::vector<uint8_t> ComposeFile(const ComposedFile& file);
// The object bytes of a FileTestAsset as the binary writer produces them (references written as given).
std::vector<uint8_t> AssetBytes(const std::string& name, int32_t value, const std::vector<int32_t>& list,
                                int32_t localFileID = 0, int32_t localPathID = 0, int32_t externalFileID = 0,
                                int32_t externalPathID = 0);

// Object core with the test classes registered, console messages recorded, objects destroyed at the end.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens `bytes` as a memory-backed file (kept alive by the fixture).
    bool Open(SerializedFile& file, const std::vector<uint8_t>& bytes, uint32_t options = 0);
    Object* Track(Object* object);

    FixedIdentities m_Identities;
    std::vector<Object*> m_Objects;
    // Deques: the files keep pointers into both.
    std::deque<std::vector<uint8_t>> m_Buffers;
    std::deque<uint8_t*> m_Blocks;
};
