// The instance-ID remapper: file-object IDs, the jump past the start-up range and preallocated ranges.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Remapper.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Each test gets a fresh remapper, and the console capture runs from SetUp to TearDown, so a test
// can count the messages its own calls print.
class RemapperTest : public ::testing::Test
{
protected:
    void SetUp() override { ConsoleCapture::Start(); }
    void TearDown() override { ConsoleCapture::Stop(); }

    // Builds the (file, path ID) key that the remapper maps to an instance ID and back.
    static SerializedObjectIdentifier Id(int file, int pathID) { return SerializedObjectIdentifier(file, pathID); }
    Remapper remapper;
};
} // namespace

TEST_F(RemapperTest, FileObjectsCountUpInStepsOfTwoAndJumpPast10000)
{
    struct Step
    {
        bool raiseFirst;
        int file;
        int pathID;
        int expected;
    };
    // Fresh IDs go 2, 4, 6, …. A repeated key, such as (0,1) or (0,2), gets its first ID again.
    // File -1 yields 0 and gets no entry. After the raise, the next fresh ID is 10002.
    const Step steps[] = {
        {false, 0, 1, 2},     {false, 0, 2, 4},      {false, 0, 1, 2},     {false, 5, 1, 6},
        {false, -1, 3, 0},    {true, 1, 9, 10002},   {true, 1, 10, 10004}, {false, 0, 2, 4},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.file << "/" << step.pathID);
        if (step.raiseFirst)
            remapper.RaiseFileIDsTo10000();
        EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(step.file, step.pathID)), step.expected);
    }
    // Looking up 10002 gives back the key (1,9) that produced it.
    SerializedObjectIdentifier back;
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10002, back));
    EXPECT_EQ(back, Id(1, 9));
    // Five keys were mapped: (0,1), (0,2), (5,1), (1,9) and (1,10). The file -1 lookup and the
    // repeats add nothing.
    EXPECT_EQ(remapper.GetMappedCount(), 5u);
}

TEST_F(RemapperTest, PreallocatedRangeComputesIDsWithoutMapEntries)
{
    // The raise sets the range's base at 10002, so path ID p of file 3 gets 10002 + 2·p. For p =
    // 0..5 that gives 10002..10012.
    remapper.RaiseFileIDsTo10000();
    remapper.PreallocateRange(3, 5);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10012);

    struct Forward
    {
        int pathID;
        int expected;
    };
    // These IDs are computed from the range, not stored, which is why the map count below stays 0.
    for (const Forward& f : {Forward{0, 10002}, Forward{1, 10004}, Forward{5, 10012}})
        EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(3, f.pathID)), f.expected) << f.pathID;
    EXPECT_EQ(remapper.GetMappedCount(), 0u);

    struct Backward
    {
        int instanceID;
        bool known;
        SerializedObjectIdentifier expected;
    };
    // 10011 lies inside 10002..10012, and (10011 − 10002) / 2 = 4 in integer division. 10014 is
    // past the last path ID and 10000 is below the base.
    const Backward backward[] = {
        {10012, true, Id(3, 5)},
        {10002, true, Id(3, 0)},
        {10011, true, Id(3, 4)}, // odd IDs inside the range divide down
        {10014, false, Id(-1, 0)},
        {10000, false, Id(-1, 0)},
    };
    for (const Backward& b : backward)
    {
        SCOPED_TRACE(b.instanceID);
        // The key starts as (7,7) so the test shows that a failed lookup overwrites it with (-1,0)
        // rather than leaving it as it was.
        SerializedObjectIdentifier found(7, 7);
        EXPECT_EQ(remapper.InstanceIDToSerializedObjectIdentifier(b.instanceID, found), b.known);
        EXPECT_EQ(found, b.expected);
    }

    // Other files are named through the maps, after the range.
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(4, 1)), 10014);
    SerializedObjectIdentifier found;
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10014, found));
    EXPECT_EQ(found, Id(4, 1));

    // After the load the range's IDs have no identifier.
    remapper.ClearPreallocatedRange();
    // Once the range is cleared, file 3 is mapped like any other file: (3,1) takes the next fresh
    // ID after 10014.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10004, found));
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(3, 1)), 10016);
}

TEST_F(RemapperTest, PathIDsOutsideThePreallocatedSpanDoNotCollideWithOtherObjects)
{
    // No raise here, so the base is 2 and path IDs 0..2 take 2, 4 and 6.
    remapper.PreallocateRange(3, 2); // 2 .. 6
    // Path ID 10 lies past the span, so it gets a fresh mapped ID (8) instead of the computed 2 +
    // 2·10. Path ID -1 and file 4 then follow at 10 and 12.
    const int beyond = remapper.SerializedObjectToInstanceID(Id(3, 10));
    const int negative = remapper.SerializedObjectToInstanceID(Id(3, -1));
    const int other = remapper.SerializedObjectToInstanceID(Id(4, 0));
    EXPECT_EQ(beyond, 8);
    EXPECT_EQ(negative, 10);
    EXPECT_EQ(other, 12);
    SerializedObjectIdentifier found;
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(8, found));
    EXPECT_EQ(found, Id(3, 10));
}

TEST_F(RemapperTest, RemovedIDsAreNeverHandedOutAgain)
{
    // first is 2 and the (2,8) call takes 4.
    const int first = remapper.SerializedObjectToInstanceID(Id(2, 7));
    remapper.SerializedObjectToInstanceID(Id(2, 8));
    remapper.RemoveInstanceID(first);
    remapper.RemoveInstanceID(first); // unknown now: nothing
    // Removing an ID a second time, or an ID that was never handed out, has no effect that the
    // lookups below can see.
    remapper.RemoveInstanceID(999);
    SerializedObjectIdentifier found;
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(first, found));
    EXPECT_EQ(found, Id(-1, 0));
    // The removed key comes back with the next fresh ID, 6, not with 2. The key still mapped keeps
    // 4.
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(2, 7)), 6);
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(2, 8)), 4);
}

TEST_F(RemapperTest, ADamagedHighestPathIDReservesNothing)
{
    // A negative highest path ID and an oversized one each print one message and reserve nothing.
    // The highest ID stays 0 and file 1 is still mapped normally from 2.
    remapper.PreallocateRange(1, -4);
    remapper.PreallocateRange(1, 2000000000);
    EXPECT_EQ(ConsoleCapture::Size(), 2u);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 0);
    EXPECT_FALSE(remapper.IsInPreallocatedRange(2));
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(1, 0)), 2);
}

TEST_F(RemapperTest, ManyEntriesComeAndGoWithoutDisturbingTheRest)
{
    // The maps' nodes come from the remapper's own pool; a churn of entries must leave lookups intact.
    std::vector<int> ids;
    // 2000 keys spread over files 0..6 take the IDs 2..4000.
    for (int i = 0; i < 2000; ++i)
        ids.push_back(remapper.SerializedObjectToInstanceID(Id(i % 7, i)));
    // Removes the even-indexed half, which leaves 1000 entries.
    for (int i = 0; i < 2000; i += 2)
        remapper.RemoveInstanceID(ids[size_t(i)]);
    for (int i = 0; i < 2000; ++i)
    {
        SerializedObjectIdentifier found;
        EXPECT_EQ(remapper.InstanceIDToSerializedObjectIdentifier(ids[size_t(i)], found), i % 2 == 1) << i;
        if (i % 2 == 1)
        {
            EXPECT_EQ(found, Id(i % 7, i));
        }
    }
    EXPECT_EQ(remapper.GetMappedCount(), 1000u);
    // (0,0) was removed at i = 0. Mapping it again gives 4002, after the 4000 already handed out,
    // so removals never lower the counter.
    EXPECT_EQ(remapper.SerializedObjectToInstanceID(Id(0, 0)), 4002);
}
