// Vertex welding for collision meshes: vertices at equal positions become one and the triangle indices follow.
#pragma once

#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

// Welds vertices whose positions compare equal (per component, as floats), keeping the first of each and the order
// of first appearance. `remap` receives, for every input vertex, the index of the vertex that now stands for it.
// When some vertices were merged, the vertex array shrinks, every index is rewritten and the answer is true.
// Otherwise only the remap is filled (the identity) and the answer is false. Input that cannot be welded (more than
// 65536 vertices, or an index not below the vertex count) is refused with false and nothing changes, the remap
// included.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles,
                  dynamic_array<uint16_t>& remap);
