#include <gtest/gtest.h>

#include <string>

#include "Runtime/Containers/dynamic_array.h"

TEST(DynamicArray, AppendDoublesCapacityAndReserveIsExact)
{
    dynamic_array<int> array;
    EXPECT_EQ(kMemDynamicArray, array.get_memory_label());
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    {
        array.push_back(int(i));
        EXPECT_EQ(expected[i], array.capacity()) << "after " << i + 1 << " appends";
    }
    array.reserve(21);
    EXPECT_EQ(21u, array.capacity());
    array.reserve(5); // never shrinks
    EXPECT_EQ(21u, array.capacity());
    for (size_t i = 0; i < array.size(); ++i)
        EXPECT_EQ(int(i), array[i]);
    array.clear_dealloc();
    EXPECT_EQ(0u, array.capacity());
    EXPECT_EQ(nullptr, array.data());
}

TEST(DynamicArray, ExternalStorageIsCopiedOnGrowthAndNeverWrittenOrFreed)
{
    int external[3] = {7, 8, 9};
    {
        dynamic_array<int> array(kMemTexture);
        array.assign_external(external, external + 3);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(3u, array.capacity()); // the flag bit is not part of the count
        EXPECT_EQ(external, array.data());

        array.push_back(10);
        EXPECT_TRUE(array.owns_data());
        EXPECT_NE(external, array.data());
        ASSERT_EQ(4u, array.size());
        EXPECT_EQ(6u, array.capacity());
        EXPECT_EQ(7, array[0]);
        EXPECT_EQ(10, array[3]);
        array[0] = 70;
    }
    EXPECT_EQ(7, external[0]);

    // reserve copies too, even when the count fits the external size.
    dynamic_array<int> reserved;
    reserved.assign_external(external, external + 3);
    reserved.reserve(8);
    EXPECT_TRUE(reserved.owns_data());
    EXPECT_EQ(8u, reserved.capacity());
    EXPECT_EQ(9, reserved[2]);

    // Destroying an array over external storage leaves the storage alone (a free here would crash the test).
    dynamic_array<int>* outlived = new dynamic_array<int>();
    outlived->assign_external(external, external + 2);
    delete outlived;
    EXPECT_EQ(8, external[1]);
}

TEST(DynamicArray, ElementsWithOwnershipSurviveGrowthInsertAndErase)
{
    dynamic_array<std::string> array(kMemString);
    for (int i = 0; i < 5; ++i)
        array.push_back(std::string(40, char('a' + i))); // long enough to live on the heap
    // Appending an element of the array itself while it grows must copy before the storage moves.
    array.push_back(array[0]);
    EXPECT_EQ(std::string(40, 'a'), array.back());

    const std::string middle[] = {"x", "y"};
    array.insert(array.begin() + 1, middle, middle + 2);
    array.insert(array.begin(), array[3]); // inserting an element of the array itself
    ASSERT_EQ(9u, array.size());
    const char expectedFirst[] = {'b', 'a', 'x', 'y', 'b', 'c', 'd', 'e', 'a'};
    for (size_t i = 0; i < array.size(); ++i)
        EXPECT_EQ(expectedFirst[i], array[i][0]) << i;

    array.erase(array.begin() + 2, array.begin() + 4);
    ASSERT_EQ(7u, array.size());
    EXPECT_EQ('b', array[2][0]);
    EXPECT_EQ(std::string(40, 'a'), array[6]);

    dynamic_array<std::string> copy(array);
    dynamic_array<std::string> moved(std::move(array));
    EXPECT_EQ(0u, array.size());
    EXPECT_EQ(7u, moved.size());
    EXPECT_EQ(copy[4], moved[4]);
    EXPECT_EQ(kMemString, copy.get_memory_label());

    moved.resize_initialized(9, "fill");
    EXPECT_EQ("fill", moved[8]);
    moved.resize_initialized(2);
    EXPECT_EQ(2u, moved.size());
}

TEST(DynamicArray, CountsWhoseByteSizeOverflowStopInsteadOfGettingAShortBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dynamic_array<uint64_t> array;
    // (2^61 + 1) * 8 wraps to 8 bytes: a short block that the fill would run past. The counts come from outside,
    // as a corrupt file's would.
    volatile size_t wrapping = (size_t(1) << 61) + 1;
    volatile size_t huge = size_t(-1) / 4;
    EXPECT_DEATH(array.resize_initialized(wrapping), "");
    EXPECT_DEATH(array.reserve(huge), "");
}
