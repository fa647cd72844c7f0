// Clipping of convex polygons by planes, and the clip-space bounds of polygons cut by one plane. Polygon lists are
// a flat array of points plus one byte per polygon holding its vertex count.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"

// Sutherland-Hodgman over one plane: the part of the polygon on the plane's inner side (distance >= 0) goes to
// outPoints, at most outCapacity vertices (the excess is dropped). Every crossing point is also appended to the
// on-plane list (onPlaneCount is in/out; points beyond onPlaneCapacity are dropped; the list may be null with
// capacity 0). Fewer than 3 input vertices give 0. True when the clipped polygon keeps at least one vertex.
bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                        int outCapacity, int& onPlaneCount, Vector3f* onPlanePoints, int onPlaneCapacity);

// Each polygon clipped by the plane, its kept vertices projected by the matrix with the homogeneous divide (a
// vertex with |w| not above 1e-7 becomes the origin) and added to bounds; then x and y of bounds are limited to
// [-1, 1] (z is not). A single clipped polygon keeps at most kClippedPolygonScratchSize vertices.
enum
{
    kClippedPolygonScratchSize = 128
};
void GetClippedPolygonsScreenBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
                                    const Plane& plane, const Matrix4x4f& projection, MinMaxAABB& bounds);
