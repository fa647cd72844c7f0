// Shared fixture of the manager tests: a fresh object core with the manager classes registered, a console hook
// that records every message, and helpers that turn field lists into object data.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheWriter.h"

struct CapturedMessage
{
    int consoleType;
    std::string text;
};

std::vector<CapturedMessage>& CapturedMessages();
// Number of captured messages containing the text.
int CountMessagesContaining(const std::string& text);

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Called between registering the manager classes and building the derivation matrix.
    virtual void RegisterMoreClasses() {}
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
