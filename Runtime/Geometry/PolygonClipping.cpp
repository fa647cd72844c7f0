// Polygon clipping by a plane and clipped-polygon screen bounds.
#include "Runtime/Geometry/PolygonClipping.h"

#include "Runtime/Geometry/Intersection.h"

bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                        int outCapacity, int& onPlaneCount, Vector3f* onPlanePoints, int onPlaneCapacity)
{
    // Reset first so that every early return leaves the count at 0.
    outCount = 0;
    if (count < 3)
        return false;

    auto emit = [&](const Vector3f& p)
    {
        // Vertices beyond outCapacity are dropped, so outCount never exceeds the capacity, and the
        // rest of that polygon is lost.
        if (outCount < outCapacity)
            outPoints[outCount++] = p;
    };
    auto emitCrossing = [&](const Vector3f& from, const Vector3f& to)
    {
        Vector3f crossing;
        // Reached only for edges whose ends lie on different sides. When the helper reports no
        // crossing, nothing is emitted for that edge.
        if (!IntersectSegmentPlane(from, to, plane, &crossing))
            return;
        emit(crossing);
        if (onPlanePoints != nullptr && onPlaneCount < onPlaneCapacity)
            onPlanePoints[onPlaneCount++] = crossing;
    };

    Vector3f start = points[0];
    bool startInside = plane.GetDistanceToPoint(start) >= 0.0f;
    // Each step handles the edge from start to the next vertex and emits that edge's end, so a
    // polygon wholly inside comes out rotated by one: it begins with points[1] and ends with
    // points[0]. Inside to outside emits only the crossing, outside to inside emits the crossing
    // and then the end, and outside to outside emits nothing.
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& end = points[(i + 1) % count];
        bool endInside = plane.GetDistanceToPoint(end) >= 0.0f;
        if (startInside && endInside)
            emit(end);
        else if (startInside)
            emitCrossing(start, end);
        else if (endInside)
        {
            emitCrossing(start, end);
            emit(end);
        }
        start = end;
        startInside = endInside;
    }
    return outCount > 0;
}

void GetClippedPolygonsScreenBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
                                    const Plane& plane, const Matrix4x4f& projection, MinMaxAABB& bounds)
{
    // Each polygon is projected as soon as it is clipped, so the scratch only ever holds one polygon.
    Vector3f clipped[kClippedPolygonScratchSize];
    // The on-plane count must be passed by reference, but no list is given, so crossings are not
    // collected.
    int onPlaneCount = 0;
    const Vector3f* polygon = points;
    for (int p = 0; p < polygonCount; ++p)
    {
        int count = vertexCounts[p];
        int clippedCount = 0;
        ClipPolygonByPlane(count, polygon, plane, clippedCount, clipped, kClippedPolygonScratchSize, onPlaneCount,
                           nullptr, 0);
        // Advances by the input count, not the clipped one, so the next polygon starts at the
        // right point even when clipping dropped or added vertices.
        polygon += count;
        for (int i = 0; i < clippedCount; ++i)
        {
            Vector3f projected;
            projection.PerspectiveMultiplyPoint3(clipped[i], projected);
            bounds.Encapsulate(projected);
        }
    }

    // Only x and y are limited. A call that keeps no vertex leaves an empty box empty, as the
    // tests check.
    if (bounds.m_Min.x < -1.0f)
        bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f)
        bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f)
        bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f)
        bounds.m_Max.y = 1.0f;
}
