/*
 * Gives the test classes their Transfer routines and the fixture its setup. The order of each
 * routine's TRANSFER calls, together with its alignments and version, becomes the type tree and
 * byte layout that the JSON conversions walk. RegisterOnce adds the test classes and the builder's
 * classes to the class registry. SetUp and TearDown bracket each test with a live-object count and
 * a check that no persistent object source is left installed.
 */
#include "Tools/DataBuilder/Tests/BuilderTestClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tools/DataBuilder/BuilderClasses.h"

template<class TransferFunction>
void BuilderTestEntry::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Label);
    TRANSFER(m_Position);
    TRANSFER(m_Target);
    TRANSFER(m_Flag);
    // Pads after the one-byte m_Flag, so whatever follows an entry, including the next element of
    // m_Entries, starts aligned.
    transfer.Align();
}

template<class TransferFunction>
void BuilderTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Enabled);
    TRANSFER(m_Tiny);
    TRANSFER(m_Byte);
    // Three one-byte fields come before this, so the padding puts m_Short on an aligned offset.
    transfer.Align();
    TRANSFER(m_Short);
    TRANSFER(m_UShort);
    TRANSFER(m_Int);
    TRANSFER(m_UInt);
    TRANSFER(m_Long);
    TRANSFER(m_ULong);
    TRANSFER(m_Float);
    TRANSFER(m_Double);
    TRANSFER(m_Mode);
    TRANSFER(m_Text);
    TRANSFER(m_Numbers);
    TRANSFER(m_Words);
    TRANSFER(m_Main);
    TRANSFER(m_Entries);
    TRANSFER(m_Table);
    TRANSFER(m_Pair);
    TRANSFER(m_Sibling);
    TRANSFER(m_Shared);
    // The blob goes out as a size followed by untyped bytes. On reading, the size arrives first,
    // so the vector is resized before its bytes are read into it.
    uint32_t blobSize = uint32_t(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    if constexpr (TransferFunction::IsReading())
        m_Blob.resize(blobSize);
    // An empty blob passes nullptr with a size of zero.
    transfer.TransferTypelessData(blobSize, m_Blob.empty() ? nullptr : m_Blob.data());
    TRANSFER(m_Rotation);
    TRANSFER(m_Color);
}
IMPLEMENT_CLASS(BuilderTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(BuilderTestAsset)

template<class TransferFunction>
void BuilderTestOther::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Weight);
}
IMPLEMENT_CLASS(BuilderTestOther)
IMPLEMENT_OBJECT_SERIALIZE(BuilderTestOther)

namespace
{
void RegisterOnce()
{
    // SetUp runs before every test, so the static flag keeps registration to once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClassCallbacks(ClassID(BuilderTestAsset), &BuilderTestAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(BuilderTestOther), &BuilderTestOther::RegisterClass, nullptr, nullptr, nullptr);
    RegisterDataBuilderClasses();
}
} // namespace

void BuilderTest::SetUp()
{
    RegisterOnce();
    ConsoleCapture::Start();
    m_ObjectsBefore = LiveObjectCount();
}

void BuilderTest::TearDown()
{
    EXPECT_EQ(m_ObjectsBefore, LiveObjectCount()) << "objects were left alive";
    EXPECT_EQ(nullptr, GetPersistentObjectSource()) << "a reference source was left installed";
    ConsoleCapture::Stop();
}

int BuilderTest::LiveObjectCount() const
{
    return Object::FindInstanceIDsOfDerivedClass(ClassID(Object), nullptr, false);
}
