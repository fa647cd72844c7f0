// PreloadData: its class record, serialized form and reference remapping, and a builder-made shared-asset file
// read back through the persistent manager.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Adds nothing to LoadingTest, whose class registration already covers PreloadData and
// LoadTestAsset.
class PreloadDataTest : public LoadingTest
{
};

// Records every instance ID it is asked about, in the order visited. It keeps 0 as 0, so null
// references stay null, and shifts any other ID by 1000 (for example, 5 becomes 1005), so
// written-back IDs can be told from the originals.
class OffsetRemap : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID == 0 ? 0 : oldInstanceID + 1000;
    }
    std::vector<int> seen;
};
} // namespace

TEST_F(PreloadDataTest, IsAConcreteNamedObjectThatEndsReferenceScans)
{
    // The record is looked up by class ID, and the checks below confirm that it is PreloadData's.
    const ClassRecord* record = Object::FindClassRecord(150);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("PreloadData", record->className);
    EXPECT_EQ(130, record->base->classID);
    EXPECT_FALSE(record->isAbstract);
    PreloadData* data = NewObjectFromCode<PreloadData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(150, data->GetClassID());
    EXPECT_TRUE(data->IsLeafForReferenceScan());
    EXPECT_TRUE(data->m_Assets.empty());
}

TEST_F(PreloadDataTest, SerializesItsNameThenTheAssetReferences)
{
    PreloadData* data = NewObjectFromCode<PreloadData>();
    TypeTree tree;
    // The tree follows transfer order, so m_Name comes before m_Assets.
    GenerateTypeTree(*data, tree);
    // The reference elements are (m_FileID, m_PathID), both hidden.
    EXPECT_EQ("PreloadData Base size:-1 index:0 array:0 version:1 flags:0x8000\n"
              "  string m_Name size:-1 index:1 array:0 version:1 flags:0x8001\n"
              "    Array Array size:-1 index:2 array:1 version:1 flags:0x4001\n"
              "      int size size:4 index:3 array:0 version:1 flags:0x1\n"
              "      char data size:1 index:4 array:0 version:1 flags:0x1\n"
              "  vector m_Assets size:-1 index:5 array:0 version:1 flags:0x0\n"
              "    Array Array size:-1 index:6 array:1 version:1 flags:0x0\n"
              "      int size size:4 index:7 array:0 version:1 flags:0x0\n"
              "      PPtr<Object> data size:8 index:8 array:0 version:1 flags:0x0\n"
              "        int m_FileID size:4 index:9 array:0 version:1 flags:0x1\n"
              "        int m_PathID size:4 index:10 array:0 version:1 flags:0x1\n",
              TypeTreeToString(tree));
}

TEST_F(PreloadDataTest, RemappingVisitsEveryAssetAndWritesBackOnlyWhenAsked)
{
    PreloadData* data = NewObjectFromCode<PreloadData>();
    LoadTestAsset* a = NewObjectFromCode<LoadTestAsset>();
    LoadTestAsset* b = NewObjectFromCode<LoadTestAsset>();
    data->m_Assets = {PPtr<Object>(a), PPtr<Object>(), PPtr<Object>(b)};

    OffsetRemap look;
    // With false, the transfer only visits the references: the functor sees all three, null
    // included, but m_Assets keeps its original IDs.
    RemapPPtrTransfer reading(0, false);
    reading.SetGenerateIDFunctor(&look);
    data->VirtualRedirectTransfer(reading);
    // The null entry is visited too, with ID 0.
    EXPECT_EQ((std::vector<int>{a->GetInstanceID(), 0, b->GetInstanceID()}), look.seen);
    EXPECT_EQ(a->GetInstanceID(), data->m_Assets[0].GetInstanceID());

    OffsetRemap write;
    // With true, each returned ID is stored back: the live references are shifted, and the null
    // stays 0 because the functor maps 0 to 0.
    RemapPPtrTransfer writing(0, true);
    writing.SetGenerateIDFunctor(&write);
    data->VirtualRedirectTransfer(writing);
    EXPECT_EQ(a->GetInstanceID() + 1000, data->m_Assets[0].GetInstanceID());
    EXPECT_EQ(0, data->m_Assets[1].GetInstanceID());
    EXPECT_EQ(b->GetInstanceID() + 1000, data->m_Assets[2].GetInstanceID());
}

TEST_F(PreloadDataTest, ABuiltSharedAssetFileHoldsItAtLocalIDOne)
{
    // The referenced file is built first, with its asset at path ID 7.
    BuildFile("resources.assets", R"({"objects": [{"class": "LoadTestAsset", "pathID": 7}]})");
    // PreloadData comes first among the objects and gets local ID 1, and "second" gets 2. In
    // m_Assets, a bare name refers to an object of the same file, null gives a null reference, and
    // file plus pathID points into a listed external file.
    BuildFile("sharedassets3.assets", R"({
      "externals": [{"path": "resources.assets"}],
      "objects": [
        {"class": "PreloadData", "fields": {"m_Name": "preload",
         "m_Assets": ["second", null, {"file": "resources.assets", "pathID": 7}]}},
        {"class": "LoadTestAsset", "name": "second"}
      ]})");
    PersistentManager& manager = GetPersistentManager();
    Object* object = InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("sharedassets3.assets", 1));
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(ClassID(PreloadData), object->GetClassID());
    const PreloadData& data = *static_cast<PreloadData*>(object);
    EXPECT_STREQ("preload", data.GetName());
    ASSERT_EQ(3u, data.m_Assets.size());
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("sharedassets3.assets", 2), data.m_Assets[0].GetInstanceID());
    EXPECT_EQ(0, data.m_Assets[1].GetInstanceID());
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("resources.assets", 7), data.m_Assets[2].GetInstanceID());
    // Building and reading must both leave the console empty.
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::First();
}
