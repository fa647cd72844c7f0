// Particle collision cache: cell and direction keys, overwrite on insert, growth, and the cells whose keys are the
// hash map's own markers.
#include "Runtime/Environment/CollisionCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every field gets a different value derived from the seed, so a payload mixed up with another
// seed's or a swapped field shows up in SamePayload.
CollisionCacheData Payload(uint32_t seed)
{
    return CollisionCacheData{{seed, seed + 1, seed + 2, seed + 3}, seed * 10, seed * 100};
}

bool SamePayload(const CollisionCacheData& a, const CollisionCacheData& b)
{
    return a.record[0] == b.record[0] && a.record[1] == b.record[1] && a.record[2] == b.record[2] &&
           a.record[3] == b.record[3] && a.value0 == b.value0 && a.value1 == b.value1;
}
} // namespace

TEST(CollisionCache, CellCoordinatesFloorAndSaturate)
{
    struct Case
    {
        float value;
        int32_t expected;
    };
    // Floor rounds toward negative infinity (-0.5 gives -1); values beyond the int32 range,
    // including infinity, saturate, and NaN maps to cell 0.
    const Case cases[] = {{0.0f, 0},
                          {0.99f, 0},
                          {-0.5f, -1},
                          {-1.0f, -1},
                          {123456.7f, 123456},
                          {1e20f, std::numeric_limits<int32_t>::max()},
                          {-1e20f, std::numeric_limits<int32_t>::min()},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CollisionCacheCellCoordinate(c.value), c.expected) << c.value;
}

TEST(CollisionCache, DirectionClasses)
{
    struct Case
    {
        Vector3f direction;
        int expected;
    };
    // Ties go to the earlier axis: (0,1,1) is a y class and (1,1,1) an x class. The zero vector
    // takes the x branch and, as 0 is not positive, class 1.
    const Case cases[] = {{Vector3f(1, 0, 0), 0},   {Vector3f(-1, 0, 0), 1},  {Vector3f(0, 1, 1), 2},
                          {Vector3f(0, -2, 1), 3},  {Vector3f(0, 1, 2), 4},   {Vector3f(0.1f, 0, -3), 5},
                          {Vector3f(1, 1, 1), 0},   {Vector3f(0, 0, 0), 1},   {Vector3f(-1, -1, 0.5f), 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CollisionCacheDirectionClass(c.direction), c.expected)
            << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
}

TEST(CollisionCache, KeysSeparateCellsAndDirections)
{
    const float cell = 0.5f;
    const Vector3f right(1, 0, 0), left(-1, 0, 0);
    // With cell size 0.5, (1.1, 0.3, 2.2) lands in cell (2, 0, 4): x 2.2, y 0.3/2.0 = 0.15, z 4.4
    // before flooring.
    const uint64_t key = CollisionCacheKey(Vector3f(1.1f, 0.3f, 2.2f), right, cell);
    EXPECT_NE(key, CollisionCacheKey(Vector3f(1.1f, 0.3f, 2.2f), left, cell));
    // Same cell: x and z within 0.5, y within 2.0 (cells are four times as tall).
    EXPECT_EQ(key, CollisionCacheKey(Vector3f(1.4f, 1.9f, 2.01f), right, cell));
    // x 1.6 gives 3.2, cell 3, and y 2.1 gives 1.05, cell 1, so each of these leaves cell (2, 0,
    // 4).
    EXPECT_NE(key, CollisionCacheKey(Vector3f(1.6f, 0.3f, 2.2f), right, cell));
    EXPECT_NE(key, CollisionCacheKey(Vector3f(1.1f, 2.1f, 2.2f), right, cell));
    // The direction class sits in the low bits of the cell's hash.
    EXPECT_EQ(CollisionCacheRawKey(Vector3f(1.1f, 0.3f, 2.2f), right, cell) ^ 1u,
              CollisionCacheRawKey(Vector3f(1.1f, 0.3f, 2.2f), left, cell));
}

TEST(CollisionCache, InsertOverwritesAndFindReturnsThePayload)
{
    CollisionCacheMap map;
    CollisionCacheData out{};
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(1, 0, 0), 1.0f, out));
    EXPECT_TRUE(map.Insert(Vector3f(1, 1, 1), Vector3f(1, 0, 0), 1.0f, Payload(1)));
    // Same cell (1, 0, 1) with y 1/4 flooring to 0, and direction (2,0,0) is still class 0, so
    // this overwrites the first payload and the size stays 1.
    EXPECT_TRUE(map.Insert(Vector3f(1.5f, 1, 1), Vector3f(2, 0, 0), 1.0f, Payload(2)));
    EXPECT_EQ(map.Size(), 1u);
    ASSERT_TRUE(map.Find(Vector3f(1.2f, 1.2f, 1.2f), Vector3f(1, 0.5f, 0), 1.0f, out));
    EXPECT_TRUE(SamePayload(out, Payload(2)));
    // Same cell but direction class 1 is a different key, so no hit.
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(-1, 0, 0), 1.0f, out));
}

TEST(CollisionCache, CellsWhoseKeysAreTheMapMarkersAreCachedToo)
{
    // The origin cell moving +x hashes to the deleted marker; a saturated cell moving +x to the empty marker.
    CollisionCacheMap map;
    // Origin cell (0,0,0) class 0 is the key used for the deleted marker; 1e30 saturates every
    // coordinate to the int32 maximum, the key used for the empty marker.
    const Vector3f origin(0.25f, 0.25f, 0.25f), far(1e30f, 1e30f, 1e30f), plusX(1, 0, 0);
    ASSERT_TRUE(map.Insert(origin, plusX, 1.0f, Payload(5)));
    ASSERT_TRUE(map.Insert(far, plusX, 1.0f, Payload(6)));
    // Both raw keys are XORed with the same constant, so distinct raw keys stay distinct after the
    // remap.
    EXPECT_NE(CollisionCacheKey(origin, plusX, 1.0f), CollisionCacheKey(far, plusX, 1.0f));
    CollisionCacheData out{};
    ASSERT_TRUE(map.Find(origin, plusX, 1.0f, out));
    EXPECT_TRUE(SamePayload(out, Payload(5)));
    ASSERT_TRUE(map.Find(far, plusX, 1.0f, out));
    EXPECT_TRUE(SamePayload(out, Payload(6)));
    EXPECT_EQ(map.Size(), 2u);
}

TEST(CollisionCache, GrowsInPowersOfTwoKeepingHalfTheBucketsFree)
{
    CollisionCacheMap map;
    // A fresh map starts with 32 buckets, and every insert below must keep the count a power of
    // two and at least twice the size.
    EXPECT_EQ(map.BucketCount(), 32u);
    for (int i = 0; i < 1000; ++i)
    {
        // x = i makes every cell distinct, so all 1000 inserts add a new entry; direction (0,-1,0)
        // is class 3.
        map.Insert(Vector3f(float(i), 0, float(i % 7)), Vector3f(0, -1, 0), 1.0f, Payload(uint32_t(i)));
        const size_t buckets = map.BucketCount();
        ASSERT_EQ(buckets & (buckets - 1), 0u);
        ASSERT_LE(map.Size() * 2, buckets);
    }
    EXPECT_EQ(map.Size(), 1000u);
    CollisionCacheData out{};
    for (int i = 0; i < 1000; i += 97)
    {
        // x + 0.5 floors to the same cell and y 3.0 / 4 floors to 0, so these different positions
        // hit the stored cells; i steps by 97, checking 11 of them.
        ASSERT_TRUE(map.Find(Vector3f(float(i) + 0.5f, 3.0f, float(i % 7)), Vector3f(0, -1, 0), 1.0f, out));
        EXPECT_TRUE(SamePayload(out, Payload(uint32_t(i))));
    }
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_FALSE(map.Find(Vector3f(0, 0, 0), Vector3f(0, -1, 0), 1.0f, out));
}
