// The serialized form of a named asset: "m_Name" first, as a padded string.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace
{
enum
{
    CLASS_SerializedTestAsset = 204
};

// An asset with one field of its own after the named-object base.
class SerializedTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(SerializedTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Forwards the label and creation mode to NamedObject; without a mode the object is built with
    // kCreateDefault.
    explicit SerializedTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    // Starts at 0, so the value 1234 set in the binary test can only come back through the read if
    // m_Value was really serialized.
    int m_Value = 0;
};

IMPLEMENT_CLASS(SerializedTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(SerializedTestAsset)

template<class TransferFunction>
void SerializedTestAsset::Transfer(TransferFunction& transfer)
{
    // The base fields go first, so m_Name comes before m_Value in both the type tree and the byte
    // stream; swapping these two lines would break the child order checked by the type-tree test
    // and the offset of the count read in the binary test.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

class NamedObjectSerializeTest : public ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        // Runs after the base SetUp, which restarts the object core, so the asset class is
        // registered with the fresh core.
        SerializedTestAsset::RegisterClass();
    }
};
} // namespace

TEST_F(NamedObjectSerializeTest, TypeTreeNamesTheNameFirstAsAHiddenString)
{
    SerializedTestAsset* asset = NewObjectFromCode<SerializedTestAsset>();
    TypeTree tree;
    // The tree is built by running the asset's Transfer, so it mirrors the field order of the
    // Transfer function.
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "SerializedTestAsset");
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const TypeTree& name = *tree.m_Children[0];
    EXPECT_EQ(name.m_Name, "m_Name");
    EXPECT_EQ(name.m_Type, "string");
    // Masks out every other meta flag, so the check passes whatever else is set, as long as
    // kMetaHidden is present.
    EXPECT_EQ(name.m_MetaFlag & kMetaHidden, kMetaHidden);
    EXPECT_EQ(tree.m_Children[1]->m_Name, "m_Value");
}

TEST_F(NamedObjectSerializeTest, BinaryFormIsCountBytesAndPaddingThenTheAssetsFields)
{
    struct Case
    {
        const char* name;
        size_t expectedSize;
    };
    // Each size is a 4-byte count, then the characters padded up to a multiple of 4, then the
    // 4-byte m_Value. For example, "Stone" has 5 characters, which pad to 8, giving 4 + 8 + 4 =
    // 16; "" adds no bytes and "Rock" needs no padding.
    const Case cases[] = {{"", 4 + 0 + 4}, {"Rock", 4 + 4 + 4}, {"Stone", 4 + 8 + 4}, {"Pebbles", 4 + 8 + 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedTestAsset* source = NewObjectFromCode<SerializedTestAsset>();
        source->SetName(c.name);
        source->m_Value = 1234;
        dynamic_array<uint8_t> bytes(kMemTempAllocId);
        WriteObjectToVector(*source, &bytes);
        ASSERT_EQ(bytes.size(), c.expectedSize);
        uint32_t count = 0;
        // memcpy reads the leading count without assuming the vector's data is aligned for a
        // uint32_t, and takes the bytes in host order.
        std::memcpy(&count, bytes.data(), 4);
        EXPECT_EQ(count, std::strlen(c.name));

        SerializedTestAsset* copy = NewObjectFromCode<SerializedTestAsset>();
        ReadObjectFromVector(copy, bytes);
        EXPECT_STREQ(copy->GetName(), c.name);
        EXPECT_EQ(copy->m_Value, 1234);
    }
    // Checked once after all four cases, so a warning raised by any write or read fails the test.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}
