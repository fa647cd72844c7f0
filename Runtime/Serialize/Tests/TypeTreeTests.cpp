/*
 * Tests the type-tree visitor and the TypeTree helpers by describing small structs and checking
 * nodes found by dotted path. Describe resets a tree and runs a TypeTreeTransfer over a whole
 * value, while several tests drive BeginTransfer, Transfer and EndTransfer by hand, closing each
 * BeginTransfer with EndTransfer in nesting order. Node looks a path up and records a failure when
 * it is missing, so the checks after it still run. Later tests cover lookup by whole names,
 * copying and comparing trees, and moving a tree into a vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace
{
// Fixed-size data of three floats; the conventions table expects its node to be 12 bytes with
// 4-byte float children.
struct Point
{
    DECLARE_TRANSFER_PLAIN_DATA(Point)
    float x = 0, y = 0, z = 0;
};
template<class TransferFunction>
void Point::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
}

// An enum field is described as a 4-byte int, as the kind row of the conventions table expects.
enum Kind
{
    kKindA
};

// Holds one field of each kind the conventions table checks: scalars, an enum, a bool followed by
// Align, a string, a nested struct, a vector, a reference and a field given explicit meta flags.
struct Sample
{
    DECLARE_TRANSFER(Sample)
    int count = 0;
    Kind kind = kKindA;
    bool enabled = false;
    std::string name;
    Point position;
    std::vector<int> values;
    PPtr<Object> target;
    unsigned short small = 0;
};
template<class TransferFunction>
void Sample::Transfer(TransferFunction& transfer)
{
    // The first test reads this version back as the root node's m_Version.
    transfer.SetVersion(3);
    TRANSFER(count);
    TRANSFER(kind);
    TRANSFER(enabled);
    // Because Align comes right after enabled, the table expects kMetaAlignAfter on the bool node.
    transfer.Align();
    TRANSFER(name);
    TRANSFER(position);
    TRANSFER(values);
    TRANSFER(target);
    // Passes meta bit 0x10 directly; the first test expects it stored unchanged, and the compare
    // test shows such a bit does not affect tree equality.
    transfer.Transfer(small, "small", 0x10);
}

// Describes `value` as the root of `tree` with the given options.
template<class T>
void Describe(T& value, TypeTree& tree, uint32_t options = 0)
{
    tree.Reset();
    // Passing the value's address and size lets the visitor record byte offsets for fields that
    // lie inside the value, as the offsets test checks.
    TypeTreeTransfer transfer(tree, options, &value, int(sizeof(T)));
    transfer.Transfer(value, "Base");
}

// Returns a static empty tree for a missing path, so the caller's expectations compare against
// defaults instead of dereferencing null; the EXPECT_NE has already reported the path.
const TypeTree& Node(const TypeTree& root, const char* path)
{
    const TypeTree* node = FindTypeTreeNode(root, path);
    EXPECT_NE(nullptr, node) << path;
    static TypeTree missing;
    return node != nullptr ? *node : missing;
}
} // namespace

TEST(TypeTreeTransfer, DescribesFieldsByTheFieldConventions)
{
    Sample sample;
    TypeTree tree;
    Describe(sample, tree);

    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("Sample", tree.m_Type);
    EXPECT_EQ(3, tree.m_Version);
    EXPECT_EQ(-1, tree.m_ByteSize); // it holds arrays
    EXPECT_EQ(0, tree.m_Index);

    struct Expected
    {
        const char* path;
        const char* type;
        int byteSize;
        uint32_t metaFlags;
        int isArray;
    };
    // Each row gives a dotted path below the root with the expected type, byte size (-1 for
    // variable size), meta flags and array mark. For example, name expands to a hidden,
    // aligned-after Array with size and data children, and name itself carries only
    // kMetaChildAligned.
    const Expected expected[] = {
        {"count", "int", 4, 0, 0},
        {"kind", "int", 4, 0, 0},
        {"enabled", "bool", 1, kMetaAlignAfter, 0},
        {"name", "string", -1, kMetaChildAligned, 0},
        {"name.Array", "Array", -1, kMetaHidden | kMetaAlignAfter, 1},
        {"name.Array.size", "int", 4, kMetaHidden, 0},
        {"name.Array.data", "char", 1, kMetaHidden, 0},
        {"position", "Point", 12, 0, 0},
        {"position.y", "float", 4, 0, 0},
        {"values", "vector", -1, 0, 0},
        {"values.Array", "Array", -1, 0, 1},
        {"values.Array.data", "int", 4, 0, 0},
        {"target", "PPtr<Object>", 8, 0, 0},
        {"target.m_FileID", "int", 4, kMetaHidden, 0},
        {"target.m_PathID", "int", 4, kMetaHidden, 0},
        {"small", "UInt16", 2, 0x10, 0},
    };
    for (const Expected& e : expected)
    {
        // Labels any failure in this iteration with the path being checked.
        SCOPED_TRACE(e.path);
        const TypeTree& node = Node(tree, e.path);
        EXPECT_EQ(e.type, node.m_Type);
        EXPECT_EQ(e.byteSize, node.m_ByteSize);
        EXPECT_EQ(e.metaFlags, node.m_MetaFlag);
        EXPECT_EQ(e.isArray, node.m_IsArray);
    }
    // The string's alignment reached the root through its ancestors.
    EXPECT_NE(0u, tree.m_MetaFlag & kMetaChildAligned);
}

TEST(TypeTreeTransfer, IndexesRunDepthFirstAndSkipFlaggedNodesOnlyWhenAsked)
{
    struct Skipping
    {
        int a = 0, hidden = 0, b = 0;
    };
    struct Local
    {
        static void Run(uint32_t options, std::vector<int>& indexes)
        {
            Skipping value;
            TypeTree tree;
            TypeTreeTransfer transfer(tree, options, &value, int(sizeof(value)));
            // The root is opened by hand, so indexes follow transfer order: root 0, then a, hidden
            // and b.
            transfer.BeginTransfer("Base", "Skipping", nullptr, 0);
            transfer.Transfer(value.a, "a");
            transfer.Transfer(value.hidden, "hidden", kMetaNoTypeTreeIndex);
            transfer.Transfer(value.b, "b");
            transfer.EndTransfer();
            indexes = {tree.m_Index};
            for (const TypeTree* child : tree.m_Children)
                indexes.push_back(child->m_Index);
        }
    };
    std::vector<int> indexes;
    Local::Run(0, indexes);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), indexes);
    // With the skip option the flagged node gets -1 and b takes the next index, 2, so a skipped
    // node uses up no number.
    Local::Run(kTransferTypeTreeSkipIndexes, indexes);
    EXPECT_EQ((std::vector<int>{0, 1, -1, 2}), indexes);
}

TEST(TypeTreeTransfer, ChildrenInheritFlagsButNeverTheChildAlignedMark)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    std::string text;
    int after = 0;
    // 0x200000 is a bit the framework does not name, so it is only stored and inherited; the test
    // follows it down to both children.
    transfer.BeginTransfer("Base", "Thing", nullptr, 0x200000);
    // Align with no children yet marks nothing.
    transfer.Align();
    EXPECT_EQ(0x200000u, tree.m_MetaFlag);
    // The string's inner array is aligned after, so kMetaChildAligned is set on the string node
    // and passed up to the root.
    transfer.Transfer(text, "text");
    transfer.Transfer(after, "after");
    transfer.EndTransfer();

    ASSERT_EQ(2u, tree.m_Children.size());
    EXPECT_EQ(0x200000u | kMetaChildAligned, tree.m_MetaFlag);
    EXPECT_EQ(0x200000u | kMetaChildAligned, tree.m_Children[0]->m_MetaFlag);
    // Opened after its parent became marked, yet without the mark.
    EXPECT_EQ(0x200000u, tree.m_Children[1]->m_MetaFlag);
}

TEST(TypeTreeTransfer, VariableSizeSpreadsFromAnArrayToEveryAncestor)
{
    struct Wrapper
    {
        std::vector<Point> points;
    };
    struct Outer
    {
        Wrapper wrapper;
        int tail = 0;
    };
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    Outer outer;
    transfer.BeginTransfer("Base", "Outer", nullptr, 0);
    transfer.BeginTransfer("wrapper", "Wrapper", nullptr, 0);
    // The vector's Array node is variable size (-1), and the -1 is passed up to points, wrapper
    // and the root, while data keeps Point's 12 bytes.
    transfer.Transfer(outer.wrapper.points, "points");
    transfer.EndTransfer();
    transfer.Transfer(outer.tail, "tail");
    transfer.EndTransfer();

    EXPECT_EQ(-1, Node(tree, "wrapper.points.Array").m_ByteSize);
    EXPECT_EQ(12, Node(tree, "wrapper.points.Array.data").m_ByteSize);
    EXPECT_EQ(-1, Node(tree, "wrapper.points").m_ByteSize);
    EXPECT_EQ(-1, Node(tree, "wrapper").m_ByteSize);
    EXPECT_EQ(-1, tree.m_ByteSize); // a fixed-size sibling after it does not undo it
}

TEST(TypeTreeTransfer, OffsetsAreRecordedOnlyInsideTheDescribedObject)
{
    Sample sample;
    TypeTree tree;
    Describe(sample, tree);
    // Offsets are measured from the address given to the visitor. count and position.y get their
    // distance from it and small gets a direct pointer. The reference's first half gets the
    // reference's offset, m_PathID gets -1, and vector elements get -1 because they are not inside
    // the object.
    const char* base = reinterpret_cast<const char*>(&sample);
    EXPECT_EQ(reinterpret_cast<const char*>(&sample.count) - base, Node(tree, "count").m_ByteOffset);
    EXPECT_EQ(reinterpret_cast<const char*>(&sample.position.y) - base, Node(tree, "position.y").m_ByteOffset);
    EXPECT_EQ(&sample.small, Node(tree, "small").m_DirectPtr);
    EXPECT_EQ(reinterpret_cast<const char*>(&sample.target) - base, Node(tree, "target.m_FileID").m_ByteOffset);
    EXPECT_EQ(-1, Node(tree, "target.m_PathID").m_ByteOffset);
    EXPECT_EQ(-1, Node(tree, "values.Array.data").m_ByteOffset);
}

TEST(TypeTreeTransfer, TypelessDataIsAnAlignedByteArray)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    uint32_t size = 0;
    transfer.BeginTransfer("Base", "Texture", nullptr, 0);
    // TransferTypeless names the node and adds its size child. TransferTypelessData with a null
    // pointer adds the element child, which gives a variable-size array of UInt8 marked
    // align-after.
    transfer.TransferTypeless(&size, "image data");
    transfer.TransferTypelessData(size, nullptr);
    transfer.EndTransfer();

    const TypeTree& node = Node(tree, "image data");
    EXPECT_EQ("TypelessData", node.m_Type);
    EXPECT_EQ(1, node.m_IsArray);
    EXPECT_EQ(-1, node.m_ByteSize);
    EXPECT_EQ(uint32_t(kMetaAlignAfter), node.m_MetaFlag);
    ASSERT_EQ(2u, node.m_Children.size());
    EXPECT_EQ("size", node.m_Children[0]->m_Name);
    EXPECT_EQ("UInt8", node.m_Children[1]->m_Type);
    EXPECT_EQ(1, node.m_Children[1]->m_ByteSize);
}

TEST(TypeTree, FindMatchesWholeNamesOnly)
{
    TypeTree root;
    root.m_Name = "Base";
    TypeTree& longer = root.AddChild();
    longer.m_Name = "m_Positions";
    longer.AddChild().m_Name = "x";
    TypeTree& exact = root.AddChild();
    exact.m_Name = "m_Position";
    exact.AddChild().m_Name = "xy";
    exact.AddChild().m_Name = "x";

    // Each dot-separated segment must match a child's whole name. So m_Positions does not match
    // m_Position, xy does not match x, and a trailing dot or an extra segment fails. x is not
    // found at the root because the search only looks among the root's direct children.
    EXPECT_EQ(exact.m_Children[1], FindTypeTreeNode(root, "m_Position.x"));
    EXPECT_EQ(&exact, FindTypeTreeNode(root, "m_Position"));
    EXPECT_EQ(nullptr, FindTypeTreeNode(root, "m_Pos"));
    EXPECT_EQ(nullptr, FindTypeTreeNode(root, "m_Position.x.y"));
    EXPECT_EQ(nullptr, FindTypeTreeNode(root, "m_Position."));
    EXPECT_EQ(nullptr, FindTypeTreeNode(root, "x"));
}

TEST(TypeTree, CopyAndCompareLookAtTheLayoutOnly)
{
    Sample sample;
    TypeTree tree;
    Describe(sample, tree);
    TypeTree copy;
    // The copy points its children's father links at itself and drops m_ByteOffset and
    // m_DirectPtr, which belong to a live object.
    CopyTypeTree(copy, tree);
    EXPECT_TRUE(CompareTypeTrees(tree, copy));
    EXPECT_EQ(TypeTreeToString(tree), TypeTreeToString(copy));
    EXPECT_EQ(&copy, copy.m_Children[0]->m_Father);
    EXPECT_EQ(-1, copy.m_Children[0]->m_ByteOffset);
    EXPECT_EQ(nullptr, copy.m_Children[0]->m_DirectPtr);

    struct Change
    {
        const char* what;
        void (*apply)(TypeTree&);
        bool stillEqual;
    };
    // Each change is applied to a fresh copy. Index, array mark and an unnamed meta bit leave the
    // trees equal. The align bit, byte size, name, type, version, child count and a change deep in
    // the tree make them unequal.
    const Change changes[] = {
        {"index", [](TypeTree& t) { t.m_Children[0]->m_Index = 99; }, true},
        {"array mark", [](TypeTree& t) { t.m_Children[0]->m_IsArray = 1; }, true},
        {"other meta flag", [](TypeTree& t) { t.m_Children[0]->m_MetaFlag |= 0x10; }, true},
        {"align bit", [](TypeTree& t) { t.m_Children[0]->m_MetaFlag |= kMetaAlignAfter; }, false},
        {"byte size", [](TypeTree& t) { t.m_Children[0]->m_ByteSize = 8; }, false},
        {"name", [](TypeTree& t) { t.m_Children[0]->m_Name = "other"; }, false},
        {"type", [](TypeTree& t) { t.m_Children[0]->m_Type = "float"; }, false},
        {"version", [](TypeTree& t) { t.m_Version = 2; }, false},
        {"child count", [](TypeTree& t) { t.AddChild(); }, false},
        {"deep node", [](TypeTree& t) { FindTypeTreeNode(t, "name.Array")->m_Name = "Arr"; }, false},
    };
    for (const Change& change : changes)
    {
        TypeTree changed;
        CopyTypeTree(changed, tree);
        change.apply(changed);
        EXPECT_EQ(change.stillEqual, CompareTypeTrees(tree, changed)) << change.what;
    }
}

TEST(TypeTree, MovedTreeKeepsItsChildrenPointingAtIt)
{
    Sample sample;
    TypeTree tree;
    Describe(sample, tree);
    std::vector<TypeTree> trees;
    // Pushing the tree and then growing the vector relocates it; every child must still name the
    // element inside the vector as its father, and the moved-from tree must be left with no
    // children.
    trees.push_back(std::move(tree));
    trees.emplace_back();
    EXPECT_TRUE(tree.m_Children.empty());
    for (const TypeTree* child : trees[0].m_Children)
        EXPECT_EQ(&trees[0], child->m_Father);
}
