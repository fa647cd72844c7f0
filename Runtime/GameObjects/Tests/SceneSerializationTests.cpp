// Serialized forms of GameObject, Component and Transform: type trees, binary layouts, hierarchy links skipped on
// copies, reference remapping, children read from a resource image, and repairs of damaged data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/ByteBuilder.h"

namespace
{
std::vector<uint8_t> Write(Object& object, uint32_t options = 0)
{
    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(object, &buffer, options);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Reads bytes into an existing object through the engine buffer type, passing the options on.
void Read(Object& object, const std::vector<uint8_t>& bytes, uint32_t options = 0)
{
    dynamic_array<uint8_t> buffer;
    buffer.assign(bytes.begin(), bytes.end());
    ReadObjectFromVector(&object, buffer, options);
}

// The object's type tree as text, for a whole-tree comparison.
std::string TreeOf(Object& object, uint32_t options = 0)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, options);
    return TypeTreeToString(tree);
}

// Records every reference the remap visits, with its flags. A non-zero ID comes back as ID + 1000
// so that remapped values stand out, and 0, the null reference, stays 0.
class RecordingRemap : public GenerateIDFunctor
{
  public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({oldInstanceID, metaFlags});
        return oldInstanceID == 0 ? 0 : oldInstanceID + 1000;
    }
    std::vector<std::pair<int, TransferMetaFlags>> seen;
};

// The empty subclass uses the base fixture's setup unchanged and only names the test group.
class SceneSerializationTest : public SceneTest
{
};
} // namespace

TEST_F(SceneSerializationTest, TypeTrees)
{
    Transform* t = MakeTransform("Node");
    // One line per node: type, name, byte size (-1 for variable size), depth-first index, array
    // marker, version and flags; indentation shows nesting.
    const char* const gameObjectTree = "GameObject Base size:-1 index:0 array:0 version:4 flags:0x8000\n"
                                       "  vector m_Component size:-1 index:1 array:0 version:1 flags:0x10041\n"
                                       "    Array Array size:-1 index:2 array:1 version:1 flags:0x10041\n"
                                       "      int size size:4 index:3 array:0 version:1 flags:0x10041\n"
                                       "      pair data size:12 index:4 array:0 version:1 flags:0x10041\n"
                                       "        int first size:4 index:5 array:0 version:1 flags:0x10041\n"
                                       "        PPtr<Component> second size:8 index:6 array:0 version:1 flags:0x10041\n"
                                       "          int m_FileID size:4 index:7 array:0 version:1 flags:0x10041\n"
                                       "          int m_PathID size:4 index:8 array:0 version:1 flags:0x10041\n"
                                       "  unsigned int m_Layer size:4 index:9 array:0 version:1 flags:0x0\n"
                                       "  string m_Name size:-1 index:10 array:0 version:1 flags:0x8000\n"
                                       "    Array Array size:-1 index:11 array:1 version:1 flags:0x4001\n"
                                       "      int size size:4 index:12 array:0 version:1 flags:0x1\n"
                                       "      char data size:1 index:13 array:0 version:1 flags:0x1\n"
                                       "  UInt16 m_Tag size:2 index:14 array:0 version:1 flags:0x0\n"
                                       "  bool m_IsActive size:1 index:15 array:0 version:1 flags:0x0\n";
    EXPECT_EQ(gameObjectTree, TreeOf(t->GetGameObject()));

    // The transform's tree is checked row by row through dotted paths, not as whole text.
    TypeTree tree;
    GenerateTypeTree(*t, tree);
    struct Row
    {
        const char* path;
        const char* type;
        uint32_t flags;
        int byteSize;
    };
    const Row rows[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041, 8},
        {"m_LocalRotation", "Quaternionf", 0x200800, 16},
        {"m_LocalRotation.w", "float", 0x200800, 4},
        {"m_LocalPosition", "Vector3f", 0x200800, 12},
        {"m_LocalScale.z", "float", 0x200800, 4},
        {"m_Children", "vector", 0x10041, -1},
        {"m_Children.Array.data", "PPtr<Transform>", 0x10041, 8},
        {"m_Father", "PPtr<Transform>", 0x10001, 8},
        {"m_Father.m_PathID", "int", 0x10001, 4},
    };
    for (const Row& row : rows)
    {
        const TypeTree* node = FindTypeTreeNode(tree, row.path);
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_EQ(row.type, node->m_Type) << row.path;
        EXPECT_EQ(row.flags, node->m_MetaFlag) << row.path;
        EXPECT_EQ(row.byteSize, node->m_ByteSize) << row.path;
    }
    // Six top-level fields: m_GameObject, the three local values, m_Children and m_Father.
    ASSERT_EQ(6u, tree.m_Children.size());

    // Copies between existing objects leave every hierarchy link out.
    GenerateTypeTree(*t, tree, kTransferNoHierarchyLinks);
    // Only rotation, position and scale remain; m_GameObject, m_Children and m_Father are dropped.
    EXPECT_EQ(3u, tree.m_Children.size());
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "m_Father"));
    GenerateTypeTree(t->GetGameObject(), tree, kTransferNoHierarchyLinks);
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "m_Component"));
}

TEST_F(SceneSerializationTest, BinaryLayoutsAndRoundTrip)
{
    Transform* parent = MakeTransform("Parent");
    Transform* t = MakeTransform("Node", parent);
    Transform* child = MakeTransform("Kid", t);
    GameObject& go = t->GetGameObject();
    RecordingComponent* extra = AddComponent<RecordingComponent>(go);
    go.SetLayer(5);
    go.SetTag(3);
    t->SetLocalPosition(Vector3f(1, 2, 3));
    // The quaternion (0, 0.6, 0, 0.8) has unit length.
    t->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    t->SetLocalScale(Vector3f(2, 2, 2));

    // Layout: a component count of 2, then for each component its class ID and an 8-byte
    // reference, then layer, name, tag and active flag.
    const std::vector<uint8_t> gameObjectBytes = Bytes()
                                                     .u32(2)
                                                     .i32(ClassID(Transform))
                                                     .i32(t->GetInstanceID())
                                                     .i32(0)
                                                     .i32(ClassID(RecordingComponent))
                                                     .i32(extra->GetInstanceID())
                                                     .i32(0)
                                                     .u32(5)
                                                     .string("Node")
                                                     .u16(3)
                                                     .u8(1)
                                                     .data;
    EXPECT_EQ(gameObjectBytes, Write(go));

    // The expected bytes use the values the transform stored, not the literals passed in.
    const Quaternionf q = t->GetLocalRotation();
    const Vector3f p = t->GetLocalPosition();
    // Game object reference 8 bytes, rotation 16, position 12, scale 12, children as a 4-byte
    // count plus 8 per child, father 8: 68 bytes in all.
    const std::vector<uint8_t> transformBytes = Bytes()
                                                    .i32(go.GetInstanceID())
                                                    .i32(0)
                                                    .f32(q.x)
                                                    .f32(q.y)
                                                    .f32(q.z)
                                                    .f32(q.w)
                                                    .f32(p.x)
                                                    .f32(p.y)
                                                    .f32(p.z)
                                                    .f32(2)
                                                    .f32(2)
                                                    .f32(2)
                                                    .u32(1)
                                                    .i32(child->GetInstanceID())
                                                    .i32(0)
                                                    .i32(parent->GetInstanceID())
                                                    .i32(0)
                                                    .data;
    EXPECT_EQ(transformBytes, Write(*t));
    // The hierarchy links are left out of copies: the component link and the two hierarchy fields.
    EXPECT_EQ(40u, Write(*t, kTransferNoHierarchyLinks).size());
    // The component list is what goes: its 4-byte count plus two entries of 12 bytes, 28 in all.
    EXPECT_EQ(gameObjectBytes.size() - 28, Write(go, kTransferNoHierarchyLinks).size());

    // Read into fresh objects: references stay unresolved until first use, then name the same objects.
    GameObject* goCopy =
        static_cast<GameObject*>(Object::CreateObjectOfClass(ClassID(GameObject), 0, kMemBaseObjectId, kCreateDefault));
    Read(*goCopy, gameObjectBytes);
    EXPECT_STREQ("Node", goCopy->GetName());
    EXPECT_EQ(5u, goCopy->GetLayer());
    EXPECT_EQ(3, goCopy->GetTag());
    EXPECT_TRUE(goCopy->IsSelfActive());
    ASSERT_EQ(2, goCopy->GetComponentCount());
    // The component reference is stored unresolved and becomes resolved on its first access,
    // below.
    EXPECT_FALSE(goCopy->GetComponentContainerInternal()[1].second.IsResolved());
    EXPECT_EQ(extra, goCopy->GetComponentPtrAtIndex(1));
    EXPECT_TRUE(goCopy->GetComponentContainerInternal()[1].second.IsResolved());

    Transform* tCopy =
        static_cast<Transform*>(Object::CreateObjectOfClass(ClassID(Transform), 0, kMemBaseObjectId, kCreateDefault));
    Read(*tCopy, transformBytes);
    EXPECT_EQ(Vector3f(1, 2, 3), tCopy->GetLocalPosition());
    // The (2, 2, 2) scale read back is classified as uniform.
    EXPECT_EQ(kScaleUniform, tCopy->GetLocalScaleClass());
    EXPECT_EQ(parent, tCopy->GetParent());
    ASSERT_EQ(1u, tCopy->GetChildrenCount());
    EXPECT_EQ(child, tCopy->GetChild(0));
    EXPECT_EQ(&go, tCopy->GetGameObjectPtr());
    // Reading and resolving both objects produced no console messages.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(SceneSerializationTest, RemappingVisitsEveryReferenceWithItsFlags)
{
    Transform* parent = MakeTransform("Parent");
    Transform* t = MakeTransform("Node", parent);
    Transform* a = MakeTransform("A", t);
    Transform* b = MakeTransform("B", t);
    const int gameObjectID = t->GetGameObjectInstanceID();
    RecordingRemap remap;
    RemapPPtrTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remap);
    t->VirtualRedirectTransfer(transfer);
    // The visit order follows field order: game object, each child in turn, then father. The
    // father's flags differ from the others, as they do in the type tree.
    const std::vector<std::pair<int, TransferMetaFlags>> expected = {{gameObjectID, 0x10041},
                                                                     {a->GetInstanceID(), 0x10041},
                                                                     {b->GetInstanceID(), 0x10041},
                                                                     {parent->GetInstanceID(), 0x10001}};
    EXPECT_EQ(expected, remap.seen);
    // Written back as unresolved IDs.
    EXPECT_FALSE(t->GetChildrenInternal()[0].IsResolved());
    EXPECT_EQ(a->GetInstanceID() + 1000, t->GetChildrenInternal()[0].GetInstanceID());

    RecordingRemap goRemap;
    RemapPPtrTransfer goTransfer(0, false);
    goTransfer.SetGenerateIDFunctor(&goRemap);
    a->GetGameObject().VirtualRedirectTransfer(goTransfer);
    // The game object's only reference is its single component entry, the transform.
    ASSERT_EQ(1u, goRemap.seen.size());
    EXPECT_EQ((std::pair<int, TransferMetaFlags>{a->GetInstanceID(), 0x10041}), goRemap.seen[0]);
}

namespace
{
// Writes into gtest's temp directory; if the file cannot be opened, the path is still returned and
// no file exists.
std::string WriteTempFile(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = testing::TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}
} // namespace

TEST_F(SceneSerializationTest, ChildrenFromAResourceImageAreConvertedOnRead)
{
    Transform* parent = MakeTransform("Parent");
    Transform* kid = MakeTransform("Kid");
    Transform* other = MakeTransform("Other");
    // Stored 32-bit reference words at offset 4: none, an ID with bit 0 set, a plain ID.
    const std::vector<uint8_t> imageBytes = Bytes()
                                                .u32(0xDEADBEEF)
                                                .u32(0)
                                                .u32(uint32_t(kid->GetInstanceID()) | 1)
                                                .u32(uint32_t(other->GetInstanceID()))
                                                .data;
    // The image holds four words, 16 bytes; the rows below use words from offset 4, including one
    // ID with bit 0 set.
    ResourceImage image(WriteTempFile("corvane-scene.res", imageBytes), false);
    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;

    // Count and image offset of the children list, the expected children, and whether a console
    // message is expected.
    struct Row
    {
        uint32_t count;
        uint32_t offset;
        std::vector<Transform*> children;
        bool reported;
    };
    // Row one gives null, kid and other, so the word with bit 0 set still names kid. Row three
    // asks for offset 8 plus 3 * 4 bytes = 20, past the 16-byte image. Row four's 0x40000000 words
    // would need 4 GiB.
    const Row rows[] = {
        {3, 4, {nullptr, kid, other}, false},
        {0, 0, {}, false},
        {3, 8, {}, true},          // runs past the image
        {0x40000000, 4, {}, true}, // a count no image could hold
    };
    for (const Row& row : rows)
    {
        ConsoleCapture::Clear();
        // The usual transform layout, except that the children field is a count and an image
        // offset instead of references.
        const std::vector<uint8_t> bytes = Bytes()
                                               .i32(0)
                                               .i32(0)
                                               .f32(0)
                                               .f32(0)
                                               .f32(0)
                                               .f32(1)
                                               .f32(1)
                                               .f32(2)
                                               .f32(3)
                                               .f32(1)
                                               .f32(1)
                                               .f32(1)
                                               .u32(row.count)
                                               .u32(row.offset)
                                               .i32(parent->GetInstanceID())
                                               .i32(0)
                                               .data;
        Transform* t = static_cast<Transform*>(
            Object::CreateObjectOfClass(ClassID(Transform), 0, kMemBaseObjectId, kCreateDefault));
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer;
        // Reads the whole buffer from position 0.
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        transfer.GetCachedReader().SetResourceImageGroup(group);
        // Children are taken from the image only while it is the active one.
        transfer.SetActiveResourceImage(kResourceImage);
        t->VirtualRedirectTransfer(transfer);
        // Each read ends with no active image.
        EXPECT_EQ(kResourceImageInactive, transfer.GetCachedReader().GetActiveResourceImage());
        // The whole stream was consumed in every row, the failing ones included.
        EXPECT_EQ(bytes.size(), transfer.GetCachedReader().End()) << row.count;

        std::vector<Transform*> children;
        for (uint32_t i = 0; i < t->GetChildrenCount(); ++i)
            children.push_back(t->GetChild(i));
        EXPECT_EQ(row.children, children) << row.count;
        // The stream stays in step: the father after the image fields is read correctly.
        EXPECT_EQ(parent, t->GetParent()) << row.count;
        EXPECT_EQ(Vector3f(1, 2, 3), t->GetLocalPosition());
        // Only the failing rows log a message.
        EXPECT_EQ(row.reported, !ConsoleCapture::Messages().empty()) << row.count;
        // Each row's transform is destroyed before the next row runs.
        DestroySingleObject(t);
    }
}

TEST_F(SceneSerializationTest, DamagedLayerIsResetAfterLoad)
{
    GameObject* go = MakeGameObject("Layer");
    // One transform component, layer 40, then name, tag 0 and the active flag.
    const std::vector<uint8_t> bytes = Bytes()
                                           .u32(1)
                                           .i32(ClassID(Transform))
                                           .i32(go->QueryTransform()->GetInstanceID())
                                           .i32(0)
                                           .u32(40)
                                           .string("Layer")
                                           .u16(0)
                                           .u8(1)
                                           .data;
    Read(*go, bytes);
    // Reading keeps the out-of-range layer as stored.
    EXPECT_EQ(40u, go->GetLayer());
    go->CheckConsistency();
    // The consistency check resets the layer to 0 and logs the range message exactly once.
    EXPECT_EQ(0u, go->GetLayer());
    EXPECT_EQ(1, ConsoleCapture::Count("The layer needs to be in the range [0...31]"));
}
