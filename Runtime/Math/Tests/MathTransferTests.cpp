// Serialized forms of the math value types through the engine's transfer visitors: type names, field names,
// versions and meta flags of the type trees, and the binary byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace
{
// Resets tree first, so one TypeTree can be reused for each type in turn. The root is named
// "Base", and the value's address and sizeof(T) go to the visitor; the tests later read the nodes'
// m_ByteSize and m_ByteOffset.
template <class T> void Describe(T& value, TypeTree& tree)
{
    tree.Reset();
    TypeTreeTransfer transfer(tree, 0, &value, int(sizeof(T)));
    transfer.Transfer(value, "Base");
}

// Writes value through the binary visitor into an in-memory buffer, then copies the bytes into a
// std::vector so tests can compare whole streams with EXPECT_EQ. CompleteWriting runs after the
// last Transfer and before the copy.
template <class T> std::vector<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> buffer;
    MemoryCacheWriter sink(buffer);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(sink);
    transfer.Transfer(value, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Reverses Write: reads the range from offset 0 to bytes.size() into value under the same root
// name "Base", then ends the read.
template <class T> void Read(T& value, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    transfer.Transfer(value, "Base");
    transfer.GetCachedReader().End();
}

// Copies the floats' raw host bytes, 4 per value, to build an expected stream; {1, 2} gives 8
// bytes.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
} // namespace

TEST(MathTransfer, TypeTreesNameTypesFieldsAndFlags)
{
    // Expectations for one type: the root's type name, version and masked flags, then its direct
    // children in order, which must all share childType, a 4-byte size and the same masked flag.
    struct Expected
    {
        const char* type;
        int version;
        uint32_t metaFlag;
        std::vector<const char*> children;
        const char* childType;
        uint32_t childMetaFlag;
    };

    TypeTree tree;
    auto check = [&tree](const Expected& e)
    {
        EXPECT_EQ(tree.m_Type, e.type);
        EXPECT_EQ(tree.m_Version, e.version) << e.type;
        // Only bits 0x200000 and 0x1 of the root's flags are compared, so any other bits the
        // visitor sets do not affect the test.
        EXPECT_EQ(tree.m_MetaFlag & 0x200001u, e.metaFlag) << e.type;
        // ASSERT returns from the lambda on a count mismatch, before the loop would index past the
        // end of m_Children.
        ASSERT_EQ(tree.m_Children.size(), e.children.size()) << e.type;
        for (size_t i = 0; i < e.children.size(); ++i)
        {
            EXPECT_EQ(tree.m_Children[i]->m_Name, e.children[i]) << e.type;
            EXPECT_EQ(tree.m_Children[i]->m_Type, e.childType) << e.type;
            EXPECT_EQ(tree.m_Children[i]->m_ByteSize, 4) << e.type;
            EXPECT_EQ(tree.m_Children[i]->m_MetaFlag & 0x1u, e.childMetaFlag) << e.type;
        }
    };

    Vector2f v2(1, 2);
    Describe(v2, tree);
    check({"Vector2f", 1, 0x200000, {"x", "y"}, "float", 0});
    Vector3f v3(1, 2, 3);
    Describe(v3, tree);
    check({"Vector3f", 1, 0x200000, {"x", "y", "z"}, "float", 0});
    Vector4f v4(1, 2, 3, 4);
    Describe(v4, tree);
    check({"Vector4f", 1, 0x200000, {"x", "y", "z", "w"}, "float", 0});
    Quaternionf q = Quaternionf::identity;
    Describe(q, tree);
    check({"Quaternionf", 1, 0x200000, {"x", "y", "z", "w"}, "float", 0});
    ColorRGBAf color(1, 0, 0, 1);
    Describe(color, tree);
    // Both colour types use the type name "ColorRGBA". They differ by version, 1 here and 2 below,
    // and by layout: four float channels here, one packed "unsigned int" field below.
    check({"ColorRGBA", 1, 0x200000, {"r", "g", "b", "a"}, "float", 1});
    ColorRGBA32 color32(1, 2, 3, 4);
    Describe(color32, tree);
    check({"ColorRGBA", 2, 0, {"rgba"}, "unsigned int", 1});
    Rectf rect(1, 2, 3, 4);
    Describe(rect, tree);
    check({"Rectf", 2, 0, {"x", "y", "width", "height"}, "float", 0});
    Matrix4x4f m = Matrix4x4f::identity;
    Describe(m, tree);
    check({"Matrix4x4f",
           1,
           0,
           {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32",
            "e33"},
           "float",
           0});
    // Children are listed e00, e01, ... in row order, yet e01 sits at byte 16, four floats after
    // e00, so each name points into column-major storage.
    EXPECT_EQ(tree.m_Children[1]->m_ByteOffset, 16); // e01 is row 0, column 1

    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    Describe(box, tree);
    EXPECT_EQ(tree.m_Type, "AABB");
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children[0]->m_Name, "m_Center");
    EXPECT_EQ(tree.m_Children[1]->m_Name, "m_Extent");
    EXPECT_EQ(tree.m_Children[1]->m_Type, "Vector3f");
    EXPECT_EQ(tree.m_Children[1]->m_MetaFlag & 0x200000u, 0x200000u);
    // Two Vector3f of three 4-byte floats each: 2 × 3 × 4 = 24.
    EXPECT_EQ(tree.m_ByteSize, 24);
}

TEST(MathTransfer, BinaryFormsRoundTripInTheirStoredOrder)
{
    Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    std::vector<uint8_t> bytes = Write(m);
    EXPECT_EQ(bytes, FloatBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})); // row after row
    // Starting from zero means a read that left the matrix untouched fails the comparison.
    Matrix4x4f readBack = Matrix4x4f::zero;
    Read(readBack, bytes);
    EXPECT_EQ(readBack, m);

    ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
    bytes = Write(color);
    // One byte per channel in r, g, b, a order, with no padding.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    ColorRGBA32 colorBack(0, 0, 0, 0);
    Read(colorBack, bytes);
    EXPECT_EQ(colorBack, color);

    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    bytes = Write(box);
    EXPECT_EQ(bytes, FloatBytes({1, 2, 3, 4, 5, 6}));
    AABB boxBack = AABB::zero;
    Read(boxBack, bytes);
    EXPECT_EQ(boxBack, box);

    // This goes through the container transfer: rotationsBack starts empty and must come back
    // holding both quaternions in order.
    std::vector<Quaternionf> rotations = {Quaternionf(0, 0, 0, 1), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)};
    std::vector<Quaternionf> rotationsBack;
    Read(rotationsBack, Write(rotations));
    EXPECT_EQ(rotationsBack, rotations);
}
