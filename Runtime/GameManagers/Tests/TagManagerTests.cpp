// Tags, layers and the TagManager: the tables after reading a tag manager, what writing gives back, sorting layers
// and the lookup errors.
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameManagers/Tests/ManagerTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The fields of a tag manager's data: the user tag names, one name for each layer index 0 to 31,
// and the sorting layers.
struct TagManagerData
{
    std::vector<std::string> tags;
    std::string layers[32];
    std::vector<SortingLayerEntry> sortingLayers;
};

// The data is taken by value because Transfer needs non-const references. The fields are written
// in this order: tags, then 32 aligned layer names, then m_SortingLayers, the same order as the
// type tree's children.
dynamic_array<uint8_t> Serialize(TagManagerData data)
{
    return BuildObjectData([&](BinaryWriteTransfer& transfer) {
        transfer.Transfer(data.tags, "tags");
        // All 32 layer names are written, including the built-in layers 0 to 7.
        for (std::string& layer : data.layers)
        {
            transfer.Transfer(layer, "layer");
            transfer.Align();
        }
        transfer.Transfer(data.sortingLayers, "m_SortingLayers");
    });
}

// The tag names a written tag manager holds.
std::vector<std::string> WrittenTags(TagManager& manager)
{
    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(manager, &buffer);
    TagManager* copy = NewObjectFromCode<TagManager>();
    // Reading rebuilds the tables from the written data, which is what a later start-up would see.
    ReadObjectFromVector(copy, buffer);
    std::vector<std::string> tags;
    // Walks the user tags from kFirstUserTag for as long as each name maps back to a tag. The
    // first empty name is kept and ends the walk, because written data ends with one.
    for (uint32_t tag = TagManager::kFirstUserTag; StringToTag(TagToString(tag)) != -1; ++tag)
    {
        tags.push_back(TagToString(tag));
        if (tags.back().empty())
            break;
    }
    DestroySingleObject(copy);
    return tags;
}

class TagManagerTest : public ManagerTest
{
protected:
    TagManager* ReadTagManager(const TagManagerData& data)
    {
        TagManager* manager = NewObjectFromCode<TagManager>();
        // Clearing drops messages from creating the manager, so the counts see only what the read
        // logs.
        ConsoleCapture::Clear();
        ReadObjectFromVector(manager, Serialize(data));
        return manager;
    }
};
} // namespace

TEST_F(TagManagerTest, BuiltinTagsAndLayersAfterDefaults)
{
    // Registering the defaults names only the built-ins. Tag numbers 4 and 8 and layers 3, 5, 6
    // and 7 stay unnamed.
    TagManager::RegisterDefaultTagsAndLayers();
    const struct
    {
        int number;
        const char* name;
    } tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (const auto& tag : tags)
    {
        EXPECT_EQ(tag.number, StringToTag(tag.name)) << tag.name;
        EXPECT_EQ(tag.name, TagToString(uint32_t(tag.number)));
    }
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ("", TagToString(8));
    EXPECT_EQ(-1, StringToTag("Enemy"));

    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "", "", ""};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(layers[i], LayerToString(i)) << i;
    EXPECT_EQ(2, StringToLayer("Ignore Raycast"));
    EXPECT_EQ(-1, StringToLayer("ignore raycast")); // names compare exactly
    // Registering the defaults logs nothing.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(TagManagerTest, UserTagsAreNumberedFrom20000AndWrittenBackEndingWithAnEmptyName)
{
    TagManagerData data;
    // User tags take numbers from 20000 in the order read. Writing them back gives the same list,
    // with the empty name last.
    data.tags = {"Enemy", "Pickup", ""};
    TagManager* manager = ReadTagManager(data);
    EXPECT_EQ(20000, StringToTag("Enemy"));
    EXPECT_EQ(20001, StringToTag("Pickup"));
    EXPECT_EQ("", TagToString(20002));
    EXPECT_EQ((std::vector<std::string>{"Enemy", "Pickup", ""}), WrittenTags(*manager));
}

TEST_F(TagManagerTest, NoUserTagsWritesOneEmptyName)
{
    // With no user tags, the written data holds only the closing empty name.
    TagManager* manager = ReadTagManager(TagManagerData());
    EXPECT_EQ((std::vector<std::string>{""}), WrittenTags(*manager));
    // Read back, the empty name is tag 20000.
    EXPECT_EQ(20000, StringToTag(""));
}

TEST_F(TagManagerTest, UserTagNamedLikeABuiltinKeepsTheBuiltinNumber)
{
    TagManagerData data;
    data.tags = {"Player", ""};
    TagManager* manager = ReadTagManager(data);
    // The name keeps built-in number 6 for lookup by name, while 20000 still maps to it. The clash
    // is logged once, as kConsoleLog and not as an error.
    EXPECT_EQ(6, StringToTag("Player"));
    EXPECT_EQ("Player", TagToString(20000));
    ASSERT_EQ(1, ConsoleCapture::Count("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(kConsoleLog, ConsoleCapture::Messages()[0].consoleType);
    (void)manager;
}

TEST_F(TagManagerTest, UserLayerNamesAndTheirClashes)
{
    TagManagerData data;
    data.layers[3] = "Hidden builtin"; // built-in layer names in the data are dropped
    data.layers[8] = "Enemies";
    data.layers[9] = "Default";
    data.layers[10] = "Enemies";
    ReadTagManager(data);

    EXPECT_EQ("", LayerToString(3));
    EXPECT_EQ(-1, StringToLayer("Hidden builtin"));
    // Layer 9, named like built-in layer 0, keeps its name, but looking up "Default" gives 0. Of
    // the two layers named "Enemies", the lookup gives the first, 8, and each clash logs one
    // message.
    EXPECT_EQ(8, StringToLayer("Enemies"));
    EXPECT_EQ("Default", LayerToString(9));
    EXPECT_EQ(0, StringToLayer("Default"));
    EXPECT_EQ("Enemies", LayerToString(10));
    EXPECT_EQ(1, ConsoleCapture::Count("Default GameObject BitMask: Default already registered"));
    EXPECT_EQ(1, ConsoleCapture::Count("Default GameObject BitMask: Enemies already registered"));
    // The empty name maps to the first unnamed user layer.
    EXPECT_EQ(11, StringToLayer(""));
}

TEST_F(TagManagerTest, ReadingAgainDiscardsEarlierNames)
{
    TagManagerData first;
    first.tags = {"Old", ""};
    first.layers[12] = "OldLayer";
    ReadTagManager(first);
    TagManagerData second;
    second.tags = {"New", ""};
    // Reading a second manager replaces the tables, so the old tag and layer are gone and nothing
    // clashes with them.
    ReadTagManager(second);
    EXPECT_EQ(-1, StringToTag("Old"));
    EXPECT_EQ(20000, StringToTag("New"));
    EXPECT_EQ("", LayerToString(12));
    EXPECT_EQ(0, ConsoleCapture::Count("already registered"));
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsIsAnError)
{
    TagManager::RegisterDefaultTagsAndLayers();
    // -1 becomes 4294967295 as uint32_t. Each index of 32 or more gives an empty name and exactly
    // one error.
    for (int layer : {32, -1, 1000})
    {
        ConsoleCapture::Clear();
        EXPECT_EQ("", LayerToString(uint32_t(layer)));
        ASSERT_EQ(1u, ConsoleCapture::Messages().size()) << layer;
        EXPECT_NE(std::string::npos, ConsoleCapture::Messages()[0].text.find("Layer index out of bounds"));
        EXPECT_EQ(kConsoleError, ConsoleCapture::Messages()[0].consoleType);
    }
    // The failed lookups leave the table usable.
    EXPECT_EQ("Default", LayerToString(0));
}

TEST_F(TagManagerTest, SortingLayersAlwaysHoldADefault)
{
    // Each case gives the entries read (name, userID, third field), the userIDs that result, and
    // the default index. A list without userID 0 gets a "Default" entry with userID 0 added at the
    // front. A list that has userID 0 is kept as read, with that entry as the default. An empty
    // list ends up with just the default.
    const struct
    {
        std::vector<SortingLayerEntry> read;
        std::vector<uint32_t> userIDs;
        int defaultIndex;
    } cases[] = {
        {{{"Front", 5, 7}}, {0, 5}, 0},
        {{{"Back", 3, 1}, {"Mine", 0, 0}}, {3, 0}, 1},
        {{}, {0}, 0},
    };
    for (const auto& c : cases)
    {
        TagManagerData data;
        data.sortingLayers = c.read;
        TagManager* manager = ReadTagManager(data);
        std::vector<uint32_t> userIDs;
        for (const SortingLayerEntry& entry : manager->GetSortingLayers())
            userIDs.push_back(entry.userID);
        EXPECT_EQ(c.userIDs, userIDs);
        EXPECT_EQ(c.defaultIndex, manager->GetDefaultSortingLayerIndex());
        // Only the first case has an added entry whose name can be checked.
        if (c.read.size() == 1)
        {
            EXPECT_EQ("Default", manager->GetSortingLayers()[0].name);
        }
    }
}

TEST_F(TagManagerTest, TagsAbove30000AreRegisteredButNotWrittenBack)
{
    TagManagerData data;
    // The 10003 tags t0 to t10002 take the numbers 20000 to 30002, so t10002 is 30002: registering
    // them has no upper limit.
    for (int i = 0; i < 10003; ++i)
        data.tags.push_back("t" + std::to_string(i));
    TagManager* manager = ReadTagManager(data);
    EXPECT_EQ(30002, StringToTag("t10002"));
    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(*manager, &buffer);
    int32_t count = 0;
    // The tags vector is the first field, so the first four bytes hold its count; memcpy reads it
    // without an unaligned access.
    std::memcpy(&count, buffer.data(), 4);
    // 20000..30000 inclusive, then the closing empty name.
    EXPECT_EQ(10002, count);
}

TEST_F(TagManagerTest, TypeTreeNamesEveryField)
{
    TagManager* manager = NewObjectFromCode<TagManager>();
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ("TagManager", tree.m_Type);
    // 34 children: tags, 32 layer names, and m_SortingLayers.
    ASSERT_EQ(34u, tree.m_Children.size());
    EXPECT_EQ("tags", tree.m_Children[0]->m_Name);
    EXPECT_EQ("vector", tree.m_Children[0]->m_Type);
    EXPECT_EQ(0x800u, tree.m_Children[0]->m_MetaFlag & 0x800u);
    // Layers 0 to 7 are named as built-in and carry the 0x10 bit. Layers 8 to 31 are user layers
    // and do not.
    EXPECT_EQ("Builtin Layer 0", tree.m_Children[1]->m_Name);
    EXPECT_EQ(0x10u, tree.m_Children[1]->m_MetaFlag & 0x10u);
    EXPECT_EQ("Builtin Layer 7", tree.m_Children[8]->m_Name);
    EXPECT_EQ("User Layer 8", tree.m_Children[9]->m_Name);
    EXPECT_EQ(0u, tree.m_Children[9]->m_MetaFlag & 0x10u);
    EXPECT_EQ("User Layer 31", tree.m_Children[32]->m_Name);
    EXPECT_EQ("m_SortingLayers", tree.m_Children[33]->m_Name);
    // The dotted path runs through the node names down to the element type of the m_SortingLayers
    // array.
    const TypeTree* entry = FindTypeTreeNode(tree, "m_SortingLayers.Array.data");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("SortingLayerEntry", entry->m_Type);
    ASSERT_EQ(3u, entry->m_Children.size());
    EXPECT_EQ("uniqueID", entry->m_Children[2]->m_Name);
}

TEST_F(TagManagerTest, ANewManagerWritesWhatReadingItBackGives)
{
    // No tag manager has been read: the tables are empty.
    TagManager* manager = NewObjectFromCode<TagManager>();
    dynamic_array<uint8_t> first;
    // Writing, reading back and writing again must give the same bytes.
    WriteObjectToVector(*manager, &first);
    ReadObjectFromVector(manager, first);
    dynamic_array<uint8_t> second;
    WriteObjectToVector(*manager, &second);
    // Both buffers are converted to std::vector for the comparison.
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()), std::vector<uint8_t>(second.begin(), second.end()));
    // After the read, the built-in layer names are present even though the defaults were never
    // registered.
    EXPECT_EQ("Water", LayerToString(4));
}
