/*
 * Tests whole-object serialization: type trees, byte-buffer round trips, file references resolved
 * through a persistent object source, CopySerialized, strong-reference collection, and the
 * type-name conversion and field-rename registries. SetUp restarts the object core, registers the
 * three test classes and only then rebuilds the derivation matrix, so every test starts with them
 * known. Objects made through the fixture are recorded and destroyed in TearDown, which also
 * removes any persistent object source a test installed. Console output is captured around each
 * call under test, so errors are asserted exactly rather than silently ignored.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializationRegistries.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FixedIdentities.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

// Class IDs free in the engine's table.
enum
{
    CLASS_SerializeTestAsset = 202,
    CLASS_SerializeTestOther = 203,
    CLASS_SerializeTestScript = 204,
};

// A named object whose fields cover a plain int, a float array, weak and strong references, a
// strong reference array and a hierarchy link. It records each awake mode and the flags of its
// last Transfer, so tests can see what a serialization pass did to it.
class SerializeTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(SerializeTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SerializeTestAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    void AwakeAfterLoad(AwakeMode mode) override { awakeModes.push_back(mode); }
    void SetNameForTest(const char* name) { SetName(name); }

    int m_Health = 0;
    std::vector<float> m_Weights;
    PPtr<Object> m_Weak;
    PPtr<Object> m_Strong;
    std::vector<PPtr<Object>> m_Children;
    PPtr<Object> m_Parent; // a hierarchy link

    // Filled by AwakeAfterLoad. Tests clear it after creation, then expect a plain read to add
    // nothing and CopySerialized to add exactly kAwakeCreatedByCode.
    std::vector<int> awakeModes;
    // Overwritten on every Transfer, e.g. kTransferFileReferences after a file-reference read and
    // kTransferNoHierarchyLinks after CopySerialized.
    uint32_t lastOptions = 0;
};

template<class TransferFunction>
void SerializeTestAsset::Transfer(TransferFunction& transfer)
{
    // The base goes first, so the inherited m_Name is the first child in the type tree and the
    // first value in the buffer.
    Super::Transfer(transfer);
    // The type-tree test reads this 2 back as the root node's m_Version.
    transfer.SetVersion(2);
    lastOptions = transfer.GetFlags();
    TRANSFER(m_Health);
    TRANSFER(m_Weights);
    TRANSFER(m_Weak);
    // kMetaStrongReference marks m_Strong and every element of m_Children as strong.
    // CollectStrongReferences follows only these, never m_Weak or m_Parent.
    transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
    transfer.Transfer(m_Children, "m_Children", kMetaStrongReference);
    // With kTransferNoHierarchyLinks, m_Parent is neither described nor copied. The type tree then
    // has six children instead of seven, and CopySerialized leaves the destination's parent as it
    // was.
    if (!transfer.IsSkippingHierarchyLinks())
        TRANSFER(m_Parent);
}
IMPLEMENT_CLASS(SerializeTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestAsset)

class SerializeTestOther : public NamedObject
{
    REGISTER_DERIVED_CLASS(SerializeTestOther, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SerializeTestOther(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    int m_Health = 0;
};
template<class TransferFunction>
void SerializeTestOther::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Health);
}
IMPLEMENT_CLASS(SerializeTestOther)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestOther)

// Like a script behaviour: each instance decides which fields it has.
class SerializeTestScript : public EditorExtension
{
    REGISTER_DERIVED_CLASS(SerializeTestScript, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SerializeTestScript(MemoryLabel label, CreationMode mode = kCreateDefault)
        : EditorExtension(label, mode)
    {
    }
    // The layout depends on each instance's fieldNames, so CopySerialized must compare the two
    // instances' layouts, not only their classes.
    bool HasInstanceSpecificLayout() const override { return true; }
    void AwakeAfterLoad(AwakeMode mode) override { awakeModes.push_back(mode); }

    std::vector<std::string> fieldNames;
    std::vector<int> fieldValues;
    std::vector<int> awakeModes;
};
template<class TransferFunction>
void SerializeTestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Each name becomes one int field, read from fieldValues at the same index. fieldValues must
    // therefore be at least as long as fieldNames.
    for (size_t i = 0; i < fieldNames.size(); ++i)
        transfer.Transfer(fieldValues[i], fieldNames[i].c_str());
}
IMPLEMENT_CLASS(SerializeTestScript)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestScript)

namespace
{
class ObjectTransfer : public ::testing::Test
{
protected:
    // The derivation matrix is rebuilt only after all three registrations, so it includes the new
    // classes.
    void SetUp() override
    {
        RestartObjectCore();
        SerializeTestAsset::RegisterClass();
        SerializeTestOther::RegisterClass();
        SerializeTestScript::RegisterClass();
        BuildClassDerivationMatrix();
    }
    void TearDown() override
    {
        // Destroys every object made through Make, including copies that only received reads.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // Uninstalls the source so that a FixedIdentities living on a test's stack is not left in
        // use after the test.
        SetPersistentObjectSource(nullptr);
    }

    template<class T>
    T* Make()
    {
        T* object = NewObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }

    SerializeTestAsset* MakeAsset(const char* name, int health)
    {
        SerializeTestAsset* asset = Make<SerializeTestAsset>();
        asset->SetNameForTest(name);
        asset->m_Health = health;
        asset->m_Weights = {0.25f, 0.5f};
        // Drops any modes recorded while the object was being created, so tests see only what
        // later calls add.
        asset->awakeModes.clear();
        return asset;
    }

    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(ObjectTransfer, TypeTreeOfAnObjectStartsWithItsClassAndRecordsOffsets)
{
    SerializeTestAsset* asset = MakeAsset("a", 1);
    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("SerializeTestAsset", tree.m_Type);
    EXPECT_EQ(2, tree.m_Version);
    // m_Name from the base, followed by the asset's own six fields with m_Parent last.
    ASSERT_EQ(7u, tree.m_Children.size());
    EXPECT_EQ("m_Name", tree.m_Children[0]->m_Name);
    EXPECT_EQ("m_Parent", tree.m_Children[6]->m_Name);
    const TypeTree* health = FindTypeTreeNode(tree, "m_Health");
    ASSERT_NE(nullptr, health);
    // The recorded offset must equal the member's real distance from the object start, and
    // m_DirectPtr must point at the live member.
    EXPECT_EQ(int(reinterpret_cast<char*>(&asset->m_Health) - reinterpret_cast<char*>(asset)), health->m_ByteOffset);
    EXPECT_EQ(&asset->m_Health, health->m_DirectPtr);
    EXPECT_EQ("PPtr<Object>", FindTypeTreeNode(tree, "m_Strong")->m_Type);

    // Without hierarchy links the parent reference is not part of the layout.
    GenerateTypeTree(*asset, tree, kTransferNoHierarchyLinks);
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "m_Parent"));
}

TEST_F(ObjectTransfer, ObjectsRoundTripThroughAByteBuffer)
{
    SerializeTestAsset* source = MakeAsset("source", 77);
    // These negative IDs have no objects behind them. With flags 0 the raw instance IDs are
    // written and read back unchanged.
    source->m_Weak = PPtr<Object>::FromInstanceID(-40);
    source->m_Strong = PPtr<Object>::FromInstanceID(-42);
    // The second child is a null reference, which must survive the round trip as null.
    source->m_Children = {PPtr<Object>::FromInstanceID(-44), PPtr<Object>()};
    source->m_Parent = PPtr<Object>::FromInstanceID(-46);

    dynamic_array<uint8_t> buffer;
    ConsoleCapture console;
    WriteObjectToVector(*source, &buffer, 0);
    // The copy starts with an empty name and zero health, so each later expectation shows a value
    // that came from the buffer.
    SerializeTestAsset* copy = MakeAsset("", 0);
    ReadObjectFromVector(copy, buffer, 0);
    EXPECT_EQ(0u, console.Size());

    EXPECT_STREQ("source", copy->GetName());
    EXPECT_EQ(77, copy->m_Health);
    EXPECT_EQ(source->m_Weights, copy->m_Weights);
    EXPECT_EQ(-40, copy->m_Weak.GetInstanceID());
    EXPECT_EQ(-42, copy->m_Strong.GetInstanceID());
    EXPECT_EQ(source->m_Children, copy->m_Children);
    EXPECT_EQ(-46, copy->m_Parent.GetInstanceID());
    EXPECT_TRUE(copy->awakeModes.empty()); // reading alone wakes nothing
}

TEST_F(ObjectTransfer, ReadingPastTheBufferIsReported)
{
    // "m_Name" holds one character; its padding already runs past the 5-byte buffer.
    dynamic_array<uint8_t> buffer;
    // A length word of 1 followed by the single character 'a'.
    for (uint8_t byte : {uint8_t(1), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t('a')})
        buffer.push_back(byte);
    SerializeTestOther* other = Make<SerializeTestOther>();
    // Set before the read, so the later expectation of 0 shows that the failed read overwrote the
    // field.
    other->m_Health = 3;
    ConsoleCapture console;
    ReadObjectFromVector(other, buffer, 0);
    EXPECT_TRUE(console.Contains("The file 'MemoryStream' is corrupted!"));
    EXPECT_TRUE(console.Contains("Error while reading serialized data."));
    // The name, read before the end of the data, keeps its value, while the field read after the
    // overrun comes back as zero.
    EXPECT_STREQ("a", other->GetName());
    EXPECT_EQ(0, other->m_Health);
}

TEST_F(ObjectTransfer, FileReferencesGoThroughThePersistentManager)
{
    FixedIdentities identities;
    // The installed source maps the target's instance ID to file 1, path 5. The -1000 reference
    // below has no entry in it.
    SetPersistentObjectSource(&identities);
    SerializeTestAsset* target = MakeAsset("target", 0);
    identities.identities[target->GetInstanceID()] = LocalSerializedObjectIdentifier{1, 5};

    SerializeTestAsset* source = MakeAsset("source", 1);
    source->m_Strong = PPtr<Object>(target);
    source->m_Weak = PPtr<Object>::FromInstanceID(-1000); // no file identity

    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(*source, &buffer, kTransferFileReferences);
    // Find the (m_FileID, m_PathID) pair of m_Strong right after m_Weak's (0, 0).
    const int32_t* words = reinterpret_cast<const int32_t*>(buffer.data());
    bool found = false;
    // Scans the aligned 32-bit words for 0, 0, 1, 5. The bound i + 3 < word count keeps words[i +
    // 3] inside the buffer.
    for (size_t i = 0; i + 3 < buffer.size() / 4; ++i)
        found |= words[i] == 0 && words[i + 1] == 0 && words[i + 2] == 1 && words[i + 3] == 5;
    EXPECT_TRUE(found);

    SerializeTestAsset* copy = MakeAsset("", 0);
    // Preset to 123, so reading back 0 proves the weak reference was actually overwritten.
    copy->m_Weak = PPtr<Object>::FromInstanceID(123);
    ReadObjectFromVector(copy, buffer, kTransferFileReferences);
    // The read maps (1, 5) back through the same source to the target's instance ID.
    EXPECT_EQ(target->GetInstanceID(), copy->m_Strong.GetInstanceID());
    EXPECT_EQ(0, copy->m_Weak.GetInstanceID()); // written as (0, 0), read back as no object
    EXPECT_EQ(uint32_t(kTransferFileReferences), copy->lastOptions);
}

TEST_F(ObjectTransfer, CopySerializedCopiesFieldsButNotHierarchyLinksAndWakesTheCopy)
{
    SerializeTestAsset* source = MakeAsset("source", 5);
    source->m_Strong = PPtr<Object>::FromInstanceID(-50);
    source->m_Parent = PPtr<Object>::FromInstanceID(-52);
    SerializeTestAsset* destination = MakeAsset("destination", 0);
    // The destination's own parent, -54, must survive the copy because hierarchy links are
    // skipped.
    destination->m_Parent = PPtr<Object>::FromInstanceID(-54);

    ConsoleCapture console;
    CopySerialized(*source, *destination);
    EXPECT_EQ(0u, console.Size());
    EXPECT_STREQ("source", destination->GetName());
    EXPECT_EQ(5, destination->m_Health);
    EXPECT_EQ(-50, destination->m_Strong.GetInstanceID());
    EXPECT_EQ(-54, destination->m_Parent.GetInstanceID());
    EXPECT_EQ(uint32_t(kTransferNoHierarchyLinks), destination->lastOptions);
    // The destination is awoken exactly once, as if created by code. The source is never awoken.
    EXPECT_EQ(std::vector<int>{kAwakeCreatedByCode}, destination->awakeModes);
    EXPECT_TRUE(source->awakeModes.empty());
}

TEST_F(ObjectTransfer, CopySerializedRefusesDifferentClassesAndDifferentLayouts)
{
    SerializeTestAsset* asset = MakeAsset("asset", 5);
    SerializeTestOther* other = Make<SerializeTestOther>();
    other->m_Health = 9;
    SerializeTestAsset* untouched = MakeAsset("untouched", 1);

    ConsoleCapture console;
    // Different classes: one message is printed, and the destination keeps its name and health and
    // is not awoken.
    CopySerialized(*other, *untouched);
    EXPECT_EQ(1u, console.Size());
    EXPECT_TRUE(console.Contains("Source and Destination Types do not match"));
    EXPECT_STREQ("untouched", untouched->GetName());
    EXPECT_EQ(1, untouched->m_Health);
    EXPECT_TRUE(untouched->awakeModes.empty());
    (void)asset;

    // Same class, but the second field names differ ("lives" vs "score"), so the layouts differ
    // and the copy is refused.
    SerializeTestScript* a = Make<SerializeTestScript>();
    SerializeTestScript* b = Make<SerializeTestScript>();
    a->fieldNames = {"speed", "lives"};
    a->fieldValues = {3, 4};
    b->fieldNames = {"speed", "score"};
    b->fieldValues = {0, 0};
    a->awakeModes.clear();
    b->awakeModes.clear();
    console.Clear();
    CopySerialized(*a, *b);
    EXPECT_TRUE(console.Contains("Source and Destination Types do not match"));
    EXPECT_EQ((std::vector<int>{0, 0}), b->fieldValues);
    EXPECT_TRUE(b->awakeModes.empty());

    // Once the names match, the layouts are equal, so the values copy and the destination is
    // awoken.
    b->fieldNames = {"speed", "lives"};
    console.Clear();
    CopySerialized(*a, *b);
    EXPECT_EQ(0u, console.Size());
    EXPECT_EQ((std::vector<int>{3, 4}), b->fieldValues);
    EXPECT_EQ(std::vector<int>{kAwakeCreatedByCode}, b->awakeModes);
}

TEST_F(ObjectTransfer, StrongReferencesAreCollectedThroughCyclesAndWeakOnesAreNot)
{
    SerializeTestAsset* a = MakeAsset("a", 0);
    SerializeTestAsset* b = MakeAsset("b", 0);
    SerializeTestAsset* c = MakeAsset("c", 0);
    SerializeTestAsset* weakOnly = MakeAsset("weak", 0);
    a->m_Strong = PPtr<Object>(b);
    a->m_Weak = PPtr<Object>(weakOnly);
    // The children include a back-reference to a, which forms a cycle, and the ID -99998, which
    // has no object. Collection must still end with only real objects.
    b->m_Children = {PPtr<Object>(c), PPtr<Object>(a), PPtr<Object>::FromInstanceID(-99998)};
    c->m_Parent = PPtr<Object>(weakOnly); // not strong either

    std::set<int> ids;
    CollectStrongReferences(*a, ids);
    // a itself is included. weakOnly is reachable only through a weak field and a hierarchy link,
    // so it is absent.
    EXPECT_EQ((std::set<int>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}), ids);
}

TEST(SerializationRegistries, ConversionsAndRenamesAreFoundByExactNames)
{
    // The registries are global, so clearing them first keeps entries from earlier tests out.
    ClearSerializationRegistries();
    RegisterDefaultTypeNameConversions();
    EXPECT_TRUE(AllowTypeNameConversion("PPtr<FileTexture>", "PPtr<Texture2D>"));
    EXPECT_TRUE(AllowTypeNameConversion("PPtr<FileTexture>", "PPtr<Texture>"));
    EXPECT_TRUE(AllowTypeNameConversion("HumanLayerConstant", "LayerConstant"));
    // Conversions work one way only: the reverse of a registered pair is not allowed.
    EXPECT_FALSE(AllowTypeNameConversion("PPtr<Texture2D>", "PPtr<FileTexture>"));
    EXPECT_FALSE(AllowTypeNameConversion("vector", "map"));

    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    // Two old names for the same new field are both kept. Lookup is keyed by class name and new
    // field name.
    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_OldMesh", "m_Mesh");
    EXPECT_EQ((std::set<std::string>{"m_LodMesh", "m_OldMesh"}),
              GetSerializedFieldRenames("SkinnedMeshRenderer", "m_Mesh"));
    // A matching field name in another class finds nothing.
    EXPECT_TRUE(GetSerializedFieldRenames("MeshFilter", "m_Mesh").empty());

    // Clearing removes the default conversions as well as the renames registered here.
    ClearSerializationRegistries();
    EXPECT_FALSE(AllowTypeNameConversion("PPtr<FileTexture>", "PPtr<Texture2D>"));
    EXPECT_TRUE(GetSerializedFieldRenames("SkinnedMeshRenderer", "m_Mesh").empty());
}
