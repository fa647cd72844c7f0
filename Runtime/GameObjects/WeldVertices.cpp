// Vertex welding through a hash of the position bits with one chain per bucket, compacting in place.
#include "Runtime/GameObjects/WeldVertices.h"

#include <cstring>

namespace
{
// The largest vertex count whose positions fit an unsigned 16-bit remap.
const size_t kMaxWeldVertexCount = 65536;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t HashPosition(const Vector3f& v)
{
    const uint32_t h = (FloatBits(v.x) + 11u * FloatBits(v.y) - 17u * FloatBits(v.z)) & 0x7FFFFFFFu;
    return h ^ (h >> 22) ^ (h >> 12);
}

bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool CanWeld(const dynamic_array<Vector3f>& vertices, const dynamic_array<uint16_t>& triangles)
{
    const size_t count = vertices.size();
    if (count == 0 || count > kMaxWeldVertexCount)
        return false;
    for (uint16_t index : triangles)
    {
        if (index >= count)
            return false;
    }
    return true;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap)
{
    if (!CanWeld(vertices, triangles))
        return false;

    const size_t count = vertices.size();
    size_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount <<= 1;
    const uint32_t bucketMask = uint32_t(bucketCount - 1);

    // The bucket heads, then one chain link per kept vertex; both hold kept-vertex positions, -1 ends a chain.
    dynamic_array<int> table(bucketCount + count, -1, kMemTempAlloc);
    int* heads = table.data();
    int* links = table.data() + bucketCount;

    remap.resize_uninitialized(count);
    Vector3f* positions = vertices.data();
    size_t kept = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f position = positions[j];
        const uint32_t bucket = HashPosition(position) & bucketMask;
        int found = heads[bucket];
        while (found != -1 && !SamePosition(positions[found], position))
            found = links[found];
        if (found != -1)
        {
            remap[j] = uint16_t(found);
            continue;
        }
        remap[j] = uint16_t(kept);
        positions[kept] = position;
        links[kept] = heads[bucket];
        heads[bucket] = int(kept);
        ++kept;
    }

    if (kept == count)
        return false;
    vertices.resize_uninitialized(kept);
    for (uint16_t& index : triangles)
        index = remap[index];
    return true;
}
