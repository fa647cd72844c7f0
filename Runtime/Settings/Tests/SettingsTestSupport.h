// Shared fixture of the settings tests: a fresh object core with the manager classes registered (and a stand-in
// texture class for cursor references), an in-memory preferences store, and a console hook that records every
// message.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheWriter.h"

enum
{
    // Stands in for the texture class, so that cursor references can name an object of the right class.
    CLASS_TestTexture2D = 28,
};

class TestTexture2D : public NamedObject
{
    REGISTER_DERIVED_CLASS(TestTexture2D, NamedObject)
public:
    explicit TestTexture2D(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    ~TestTexture2D() override {}
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const std::vector<std::string>& Messages() const;
    void ClearMessages();
};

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
