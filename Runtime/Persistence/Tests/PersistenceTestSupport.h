// What the persistence, manager and resource tests share: a small asset class that records its wake-ups, files
// written with the serialized-file writer into a temporary folder, and a fixture with a fresh object core, a
// persistent manager and every console message recorded (ConsoleCapture).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Threads/Thread.h"

enum
{
    CLASS_PersistTestAsset = 216,
};

// A name, a number and one reference. Records every wake-up.
class PersistTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(PersistTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PersistTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    ~PersistTestAsset() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void AwakeAfterLoadOnLoadingThread() override;

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;

    std::vector<int> awakeModes;
    bool awokeOnLoadingThread = false;
    ThreadID loadingThreadHookThread{};

    // Run once by the next loading-thread hook of any asset (then cleared).
    static std::function<void(PersistTestAsset&)>& OnLoadingThreadHook();
    static int& DestroyedCount();
};

// One object of a file to write.
struct TestObjectSpec
{
    int32_t pathID;
    std::string name;
    int32_t value;
    // Reference: none (fileID -1), an object of the same file (fileID 0, path ID), or an external's object
    // (fileID n >= 1 names externals[n - 1]).
    int32_t refFileID = -1;
    int32_t refPathID = 0;
};

// Writes a file of PersistTestAssets (and optionally other objects made by `extra`) and returns its bytes' path.
// Runs on a scratch persistent-object source of the writer; the objects it makes are destroyed afterwards.
bool WriteTestFile(const std::string& path, const std::vector<TestObjectSpec>& objects,
                   const std::vector<std::string>& externals = {});

// Bytes of a written file (for memory streams).
std::vector<uint8_t> ReadWholeFile(const std::string& path);

class PersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Classes beyond the test asset, registered before the derivation matrix is built.
    virtual void RegisterMoreClasses() {}

    // A path inside the test's temporary folder.
    std::string Path(const std::string& name) const;

    std::string m_Folder;
};
