// Test-only classes with a field of every kind the transfer framework knows, and the fixture that registers them
// with the builder's classes once per process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Testing/ConsoleCapture.h"

enum
{
    CLASS_BuilderTestAsset = 216,
    CLASS_BuilderTestOther = 217,
};

enum BuilderTestMode
{
    kBuilderTestModeOff = 0,
    kBuilderTestModeOn = 1,
};

// A nested record: text, a vector, a reference and a flag followed by padding.
struct BuilderTestEntry
{
    DECLARE_TRANSFER(BuilderTestEntry)
    std::string m_Label;
    Vector3f m_Position = Vector3f(0, 0, 0);
    PPtr<Object> m_Target;
    bool m_Flag = false;
};

class BuilderTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(BuilderTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BuilderTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}

    bool m_Enabled = true;
    int8_t m_Tiny = -3;
    uint8_t m_Byte = 200;
    int16_t m_Short = -300;
    uint16_t m_UShort = 60000;
    int32_t m_Int = -70000;
    uint32_t m_UInt = 4000000000u;
    int64_t m_Long = -5000000000ll;
    uint64_t m_ULong = 18000000000000000000ull;
    float m_Float = 0.5f;
    double m_Double = 0.25;
    BuilderTestMode m_Mode = kBuilderTestModeOn;
    std::string m_Text = "default";
    std::vector<int32_t> m_Numbers;
    std::vector<std::string> m_Words;
    BuilderTestEntry m_Main;
    std::vector<BuilderTestEntry> m_Entries;
    std::map<std::string, int32_t> m_Table;
    std::pair<int32_t, float> m_Pair = {0, 0.0f};
    PPtr<BuilderTestAsset> m_Sibling;
    PPtr<Object> m_Shared;
    std::vector<uint8_t> m_Blob;
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
};

// Another asset class, so that references of the wrong class can be refused.
class BuilderTestOther : public NamedObject
{
    REGISTER_DERIVED_CLASS(BuilderTestOther, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BuilderTestOther(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    float m_Weight = 1.0f;
};

// Registers the builder's classes and the test classes (once), records console messages per test (ConsoleCapture)
// and checks that no test leaves objects or a reference source behind.
class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int LiveObjectCount() const;

    int m_ObjectsBefore = 0;
};
