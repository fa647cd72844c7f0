// Reading objects, the object table's queries, and files made by the writer read back by the reader.
#include <cstdio>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"
#include "Runtime/SerializedFile/Tests/SerializedFileTestSupport.h"

namespace
{
// Builds a two-object version-9 file: object 1 at data offset 0 is "first" with value 11 and list
// {1, 2, 3}, referencing local path 2 and path 77 in file ID 1, and object 2 follows it with
// default references; the single external entry is the file that file ID 1 refers to.
ComposedFile TwoObjectFile()
{
    ComposedFile file;
    const std::vector<uint8_t> first = AssetBytes("first", 11, {1, 2, 3}, 0, 2, 1, 77);
    const std::vector<uint8_t> second = AssetBytes("second", 22, {});
    file.data = first;
    file.data.insert(file.data.end(), second.begin(), second.end());
    ComposedObject a;
    a.pathID = 1;
    a.size = uint32_t(first.size());
    ComposedObject b;
    b.pathID = 2;
    // The second object starts where the first one's bytes end, so the two records tile the data
    // block with no gap.
    b.start = uint32_t(first.size());
    b.size = uint32_t(second.size());
    file.objects = {a, b};
    FileIdentifier external;
    external.pathName = "sharedassets0.assets";
    file.externals.push_back(external);
    return file;
}

// Copies the writer's image into a std::vector, the form Open takes.
std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

// Shares the fixture's object core, console capture and identity table; adds nothing of its own.
class SerializedFileRead : public SerializedFileTest
{
};

TEST_F(SerializedFileRead, ObjectsAreProducedReadAndTheirReferencesResolved)
{
    // Maps (file ID 0, path ID 2) to instance 1000 and (file ID 1, path ID 77) to 2000, so the two
    // references in "first" resolve to these instance IDs when read.
    m_Identities.Add(1000, 0, 2);
    m_Identities.Add(2000, 1, 77);
    SerializedFile file;
    ASSERT_TRUE(Open(file, ComposeFile(TwoObjectFile())));

    Object* object = nullptr;
    // Produces a new object for path ID 1 under instance ID 998; Track hands it to the fixture so
    // TearDown destroys it.
    file.ReadObject(1, 998, false, true, object);
    Track(object);
    ASSERT_NE(nullptr, object);
    FileTestAsset* asset = static_cast<FileTestAsset*>(object);
    EXPECT_EQ(ClassID(FileTestAsset), asset->GetClassID());
    EXPECT_EQ(998, asset->GetInstanceID());
    EXPECT_EQ(asset, Object::LookupObjectByInstanceID(998));
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_STREQ("first", asset->GetName());
    EXPECT_EQ(11, asset->m_Value);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), asset->m_List);
    EXPECT_EQ(1000, asset->m_Local.GetInstanceID());
    EXPECT_EQ(2000, asset->m_External.GetInstanceID());
    EXPECT_EQ(0, asset->GetHideFlags());

    // Reading into an existing object replaces its fields and produces nothing new.
    file.ReadObject(2, 0, false, false, object);
    EXPECT_EQ(asset, object);
    EXPECT_STREQ("second", asset->GetName());
    EXPECT_EQ(0, asset->m_Local.GetInstanceID());
    // The fourth argument was false on this read, and the object is now not persistent.
    EXPECT_FALSE(asset->IsPersistent());
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
}

TEST_F(SerializedFileRead, MissingDestroyedAndUnproducibleObjectsLeaveNothing)
{
    ComposedFile composed = TwoObjectFile();
    // Object 2 keeps its table record but is flagged destroyed, so reading it must yield nothing.
    composed.objects[1].destroyed = 1;
    // Object 3 reuses the first object's bytes but names class 215, which the object core cannot
    // produce; object 4 likewise names a class with no build here, and is never read.
    ComposedObject unbuilt = composed.objects[0];
    unbuilt.pathID = 3;
    unbuilt.classID = CLASS_FileTestUnbuilt;
    composed.objects.push_back(unbuilt);
    ComposedObject transform = composed.objects[0];
    transform.pathID = 4;
    transform.classID = ClassID(Transform); // in the engine's table but not built into this program
    composed.objects.push_back(transform);
    SerializedFile file;
    ASSERT_TRUE(Open(file, ComposeFile(composed)));

    Object* object = nullptr;
    // A destroyed record and an absent path ID (42) both leave the output null without any console
    // message.
    file.ReadObject(2, 0, false, true, object);
    EXPECT_EQ(nullptr, object);
    file.ReadObject(42, 0, false, true, object);
    EXPECT_EQ(nullptr, object);
    EXPECT_TRUE(ConsoleCapture::Lines().empty());

    // Only the unproducible class is reported, as one line naming its class ID.
    file.ReadObject(3, 0, false, true, object);
    EXPECT_EQ(nullptr, object);
    ASSERT_EQ(1u, ConsoleCapture::Lines().size());
    EXPECT_NE(std::string::npos, ConsoleCapture::Lines()[0].find("Could not produce class with ID 215"));

    // Availability and GetAllFileIDs both skip destroyed and absent records, leaving only path ID
    // 1; records 3 and 4 are not counted as available.
    EXPECT_TRUE(file.IsAvailable(1));
    EXPECT_FALSE(file.IsAvailable(2));
    EXPECT_FALSE(file.IsAvailable(42));
    std::vector<int32_t> ids;
    file.GetAllFileIDs(ids);
    EXPECT_EQ(std::vector<int32_t>{1}, ids);
}

TEST_F(SerializedFileRead, ALayoutMismatchIsReportedAndTheObjectKeepsWhatWasRead)
{
    ComposedFile composed = TwoObjectFile();
    // Four bytes more than the class reads.
    composed.data.insert(composed.data.begin() + composed.objects[0].size, 4, 0);
    // The record size and the second object's start both move by the four inserted bytes, keeping
    // the table consistent with the data.
    composed.objects[0].size += 4;
    composed.objects[1].start += 4;
    SerializedFile file;
    ASSERT_TRUE(Open(file, ComposeFile(composed)));
    Object* object = nullptr;
    // The class reads four bytes fewer than the record holds; the read still yields the object
    // with the fields it read, plus one mismatch message giving both counts.
    file.ReadObject(1, 0, false, false, object);
    Track(object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(11, static_cast<FileTestAsset*>(object)->m_Value);
    ASSERT_EQ(1u, ConsoleCapture::Lines().size());
    const std::string message = ConsoleCapture::First();
    EXPECT_NE(std::string::npos, message.find("Mismatched serialization in the builtin class 'FileTestAsset'. (Read 48 "
                                              "bytes but expected 52 bytes)"))
        << message;
}

TEST_F(SerializedFileRead, BigEndianObjectsKeepTheirDefaultsAndBuiltinObjectsAreHidden)
{
    ComposedFile composed = TwoObjectFile();
    // Only the header's endianness byte changes; the object bytes stay in the composer's order.
    composed.endianness = 1;
    SerializedFile bigEndian;
    ASSERT_TRUE(Open(bigEndian, ComposeFile(composed)));
    Object* object = nullptr;
    bigEndian.ReadObject(1, 0, false, true, object);
    Track(object);
    ASSERT_NE(nullptr, object);
    // With the big-endian flag the value read is 0, the default, not the 11 stored, while the
    // object is still produced and persistent.
    EXPECT_EQ(0, static_cast<FileTestAsset*>(object)->m_Value);
    EXPECT_TRUE(object->IsPersistent());

    SerializedFile builtin;
    // The same bytes opened with the builtin-resource option: the object read from it carries the
    // hide flags checked below, and its value 22 is read as stored.
    ASSERT_TRUE(Open(builtin, ComposeFile(TwoObjectFile()), kTransferFromBuiltinResource));
    Object* hidden = nullptr;
    builtin.ReadObject(2, 0, false, true, hidden);
    Track(hidden);
    ASSERT_NE(nullptr, hidden);
    EXPECT_EQ(15, hidden->GetHideFlags());
    EXPECT_EQ(22, static_cast<FileTestAsset*>(hidden)->m_Value);
    EXPECT_TRUE(ConsoleCapture::Lines().empty());
}

TEST_F(SerializedFileRead, MarkDestroyedAndExternalRefsChangeTheTables)
{
    SerializedFile file;
    ASSERT_TRUE(Open(file, ComposeFile(TwoObjectFile())));
    // The highest path ID starts as the largest in the table, 2.
    EXPECT_EQ(2, file.GetHighestID());
    EXPECT_FALSE(file.HasDestroyedObjects());

    // MarkDestroyed returns true only when the path ID already had a live record.
    EXPECT_TRUE(file.MarkDestroyed(1));
    EXPECT_FALSE(file.IsAvailable(1));
    EXPECT_TRUE(file.HasDestroyedObjects());

    // An unknown path ID gains a destroyed record, in order.
    EXPECT_FALSE(file.MarkDestroyed(7));
    EXPECT_FALSE(file.IsAvailable(7));
    EXPECT_EQ(7, file.GetHighestID());
    // Path ID 0 is also unknown and gains a record, so the table grows from 2 to 4 entries (0, 1,
    // 2, 7), checked to be strictly ascending.
    EXPECT_FALSE(file.MarkDestroyed(0));
    ASSERT_EQ(4u, file.GetObjectTable().size());
    for (size_t i = 1; i < file.GetObjectTable().size(); ++i)
        EXPECT_LT(file.GetObjectTable()[i - 1].pathID, file.GetObjectTable()[i].pathID);
    std::vector<int32_t> ids;
    file.GetAllFileIDs(ids);
    EXPECT_EQ(std::vector<int32_t>{2}, ids);

    FileIdentifier added;
    added.pathName = "level1";
    // With one external already present, the new one lands at index 1 and the returned file ID is
    // 2, one more than its index.
    EXPECT_EQ(2, file.AddExternalRef(added));
    EXPECT_EQ("level1", file.GetExternalRefs()[1].pathName);
}

TEST_F(SerializedFileRead, WrittenFilesReadBackWithSortedTableAndReferences)
{
    // Three objects added out of path-ID order, referencing each other and an object in another file.
    FileTestAsset* a = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
    FileTestAsset* b = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
    FileTestAsset* c = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
    a->SetNameForTest("a"); // odd lengths make every object's size differ from a multiple of 8
    a->m_Value = 1;
    a->m_List = {5};
    a->m_Local = PPtr<Object>(c);
    a->m_External = PPtr<Object>::FromInstanceID(4242);
    b->SetNameForTest("bee");
    b->m_Value = 2;
    b->m_Local = PPtr<Object>(a);
    c->SetNameForTest("seaside");
    c->m_Value = 3;

    SerializedFileWriter writer;
    FileIdentifier shared;
    shared.pathName = "sharedassets0.assets";
    shared.guid = {{9, 8, 7, 6}};
    // The first external gets file ID 1.
    ASSERT_EQ(1, writer.AddExternal(shared));
    ASSERT_TRUE(writer.AddObject(*c, 30));
    ASSERT_TRUE(writer.AddObject(*a, 10));
    ASSERT_TRUE(writer.AddObject(*b, 20));
    // Declares instance 4242 as path ID 5 in external file 1, so a's external reference is written
    // as (1, 5) instead of being refused.
    ASSERT_TRUE(writer.AddExternalObject(4242, 1, 5));
    dynamic_array<uint8_t> image;
    ASSERT_TRUE(writer.WriteToMemory(image));
    EXPECT_TRUE(ConsoleCapture::Lines().empty());

    SerializedFile file;
    ASSERT_TRUE(Open(file, ToVector(image)));
    EXPECT_EQ(9u, file.GetFormatVersion());
    EXPECT_EQ("4.3.4f1", file.GetEngineVersion());
    EXPECT_EQ(9, file.GetTargetPlatform());
    // The table comes back sorted by path ID (10, 20, 30) though objects were added as 30, 10, 20.
    ASSERT_EQ(3u, file.GetObjectTable().size());
    const int32_t expectedIDs[] = {10, 20, 30};
    for (size_t i = 0; i < 3; ++i)
    {
        const SerializedObjectInfo& info = file.GetObjectTable()[i];
        EXPECT_EQ(expectedIDs[i], info.pathID);
        EXPECT_EQ(ClassID(FileTestAsset), info.classID);
        EXPECT_EQ(ClassID(FileTestAsset), info.typeID);
        EXPECT_EQ(0u, info.byteStart % 4) << "object data must start on a 4-byte boundary";
    }
    ASSERT_EQ(1u, file.GetExternalRefs().size());
    EXPECT_EQ("sharedassets0.assets", file.GetExternalRefs()[0].pathName);
    EXPECT_TRUE(file.GetExternalRefs()[0].guid == shared.guid);

    // The identity table maps the written path IDs back to new instance IDs: a's local reference
    // to c (path 30) resolves to 1030, its external (1, 5) to 7000, and b's reference to a (path
    // 10) to 1010.
    m_Identities.Add(1010, 0, 10);
    m_Identities.Add(1030, 0, 30);
    m_Identities.Add(7000, 1, 5);
    Object* readA = nullptr;
    Object* readB = nullptr;
    file.ReadObject(10, 1010, false, true, readA);
    file.ReadObject(20, 1020, false, true, readB);
    Track(readA);
    Track(readB);
    ASSERT_NE(nullptr, readA);
    ASSERT_NE(nullptr, readB);
    FileTestAsset* backA = static_cast<FileTestAsset*>(readA);
    EXPECT_STREQ("a", backA->GetName());
    EXPECT_EQ(std::vector<int32_t>{5}, backA->m_List);
    EXPECT_EQ(1030, backA->m_Local.GetInstanceID());
    EXPECT_EQ(7000, backA->m_External.GetInstanceID());
    EXPECT_EQ(1010, static_cast<FileTestAsset*>(readB)->m_Local.GetInstanceID());
    // The streamed first line is only evaluated when the check fails, so it is never read from an
    // empty list.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Lines()[0];
    // The writer put the object core's previous reference source back.
    EXPECT_EQ(&m_Identities, GetPersistentObjectSource());
}

TEST_F(SerializedFileRead, TheWriterRefusesWhatItCannotWriteFaithfully)
{
    FileTestAsset* a = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
    FileTestAsset* stranger = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
    a->m_Local = PPtr<Object>(stranger);

    SerializedFileWriter writer;
    // Refused in turn: path ID 0, adding the same object a second time, reusing path ID 1, an
    // external path that climbs out of the folder, and an external object mapping; each refusal
    // logs one console line, five in all.
    EXPECT_FALSE(writer.AddObject(*a, 0));
    ASSERT_TRUE(writer.AddObject(*a, 1));
    EXPECT_FALSE(writer.AddObject(*a, 2));
    EXPECT_FALSE(writer.AddObject(*stranger, 1));
    FileIdentifier outside;
    outside.pathName = "../elsewhere";
    EXPECT_EQ(-1, writer.AddExternal(outside));
    EXPECT_FALSE(writer.AddExternalObject(stranger->GetInstanceID(), 1, 3));
    EXPECT_EQ(5u, ConsoleCapture::Lines().size());

    // A reference to an object that is neither written nor declared external would be lost: refused.
    ConsoleCapture::Clear();
    dynamic_array<uint8_t> image;
    // The only object added, a, still references stranger, so the whole write fails and the output
    // image stays empty.
    EXPECT_FALSE(writer.WriteToMemory(image));
    EXPECT_TRUE(image.empty());
    ASSERT_EQ(1u, ConsoleCapture::Lines().size());
    EXPECT_NE(std::string::npos, ConsoleCapture::Lines()[0].find("references instance ID"));
}

TEST_F(SerializedFileRead, FilesOnDiskAreReadThroughTheBlockCache)
{
    // Objects large enough that several cross the cache's 7168-byte blocks.
    SerializedFileWriter writer;
    std::vector<FileTestAsset*> assets;
    // Six objects whose lists grow by 700 elements each (700 to 4200 int32 values), with names
    // "a", "bb", "ccc" and so on.
    for (int i = 0; i < 6; ++i)
    {
        FileTestAsset* asset = static_cast<FileTestAsset*>(Track(NewObjectFromCode<FileTestAsset>()));
        asset->SetNameForTest(std::string(size_t(i) + 1, char('a' + i)));
        asset->m_Value = i;
        for (int j = 0; j < 700 * (i + 1); ++j)
            asset->m_List.push_back(j * (i + 1));
        ASSERT_TRUE(writer.AddObject(*asset, i + 1));
        assets.push_back(asset);
    }
    const std::string path = ::testing::TempDir() + "SerializedFileOnDisk.assets";
    ASSERT_TRUE(writer.WriteToFile(path));

    SerializedFile file;
    // Opens the file from disk instead of from memory, through a cache of
    // kSerializedFileCacheBlockSize-byte blocks.
    ASSERT_TRUE(file.InitializeRead(path, ResourceImageGroup(), kSerializedFileCacheBlockSize, 2, 0));
    EXPECT_FALSE(file.IsMemoryBacked());
    // The last object ends past three cache blocks, so several reads must span block boundaries.
    EXPECT_GT(file.GetObjectTable().back().byteStart + file.GetObjectTable().back().byteSize,
              3u * kSerializedFileCacheBlockSize);
    // Reading from the last object back to the first makes each read move backwards across the
    // cache blocks.
    for (int i = 5; i >= 0; --i)
    {
        Object* object = nullptr;
        file.ReadObject(i + 1, 0, false, true, object);
        Track(object);
        ASSERT_NE(nullptr, object);
        FileTestAsset* back = static_cast<FileTestAsset*>(object);
        EXPECT_STREQ(assets[size_t(i)]->GetName(), back->GetName());
        EXPECT_EQ(i, back->m_Value);
        EXPECT_EQ(assets[size_t(i)]->m_List, back->m_List);
    }
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::Lines()[0];
    std::remove(path.c_str());

    // A file that cannot be written is reported and leaves nothing behind.
    ConsoleCapture::Clear();
    // The folder does not exist, so the write fails and at least one message is logged.
    EXPECT_FALSE(writer.WriteToFile(::testing::TempDir() + "no/such/folder/x.assets"));
    EXPECT_FALSE(ConsoleCapture::Lines().empty());
}
