// Collision cache keys and the map around them; see CollisionCache.h.
#include "Runtime/Environment/CollisionCache.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Utilities/Hash.h"

namespace
{
const uint64_t kCollisionCacheSeed = 0xdeadbeef186726feULL;
// Marker keys of the hash map are keys of real cells: the empty key is the cell where coordinates saturate, and
// the deleted key is the origin cell, which particles visit all the time. Those two cells are moved to another
// key so that they can be cached like any other instead of being mistaken for markers.
const uint64_t kMarkerRemap = 0x9e3779b97f4a7c15ULL;

uint64_t HashCell(int32_t x, int32_t y, int32_t z, int directionClass)
{
    int32_t cell[3] = {x, y, z};
    uint64_t hash = MurmurHash64A(cell, sizeof(cell), kCollisionCacheSeed);
    return hash ^ uint64_t(uint32_t(directionClass));
}

const uint64_t& EmptyKey()
{
    static const uint64_t key = HashCell(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                         std::numeric_limits<int32_t>::max(), 0);
    return key;
}

const uint64_t& DeletedKey()
{
    static const uint64_t key = HashCell(0, 0, 0, 0);
    return key;
}
} // namespace

int32_t CollisionCacheCellCoordinate(float value)
{
    const float cell = std::floor(value);
    if (std::isnan(cell))
        return 0;
    if (cell >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (cell < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(cell);
}

int CollisionCacheDirectionClass(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t CollisionCacheRawKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    return HashCell(CollisionCacheCellCoordinate(position.x / cellSize),
                    CollisionCacheCellCoordinate(position.y / (4.0f * cellSize)),
                    CollisionCacheCellCoordinate(position.z / cellSize), CollisionCacheDirectionClass(direction));
}

uint64_t CollisionCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    uint64_t key = CollisionCacheRawKey(position, direction, cellSize);
    if (key == EmptyKey() || key == DeletedKey())
        key ^= kMarkerRemap;
    return key;
}

CollisionCacheMap::CollisionCacheMap()
{
    m_Map.set_empty_key(EmptyKey());
    m_Map.set_deleted_key(DeletedKey());
}

CollisionCacheMap::~CollisionCacheMap() = default;

bool CollisionCacheMap::Insert(const Vector3f& position, const Vector3f& direction, float cellSize,
                               const CollisionCacheData& data)
{
    m_Map[CollisionCacheKey(position, direction, cellSize)] = data;
    return true;
}

bool CollisionCacheMap::Find(const Vector3f& position, const Vector3f& direction, float cellSize,
                             CollisionCacheData& data) const
{
    Map::const_iterator it = m_Map.find(CollisionCacheKey(position, direction, cellSize));
    if (it == m_Map.end())
        return false;
    data = it->second;
    return true;
}

void CollisionCacheMap::Clear()
{
    m_Map.clear();
}
