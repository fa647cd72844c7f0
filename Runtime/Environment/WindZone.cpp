// Wind-zone list and the wind computation; see WindZone.h.
#include "Runtime/Environment/WindZone.h"

#include <cmath>

#include "Runtime/Math/FloatConversion.h"

namespace
{
// Squared distance from a point to the box; 0 inside.
float SqrDistancePointBox(const Vector3f& point, const AABB& box)
{
    const Vector3f& center = box.GetCenter();
    const Vector3f& extent = box.GetExtent();
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = std::fabs(point[i] - center[i]) - extent[i];
        if (d > 0.0f)
            sum += d * d;
    }
    return sum;
}
} // namespace

void WindZoneListNode::InsertBefore(WindZoneListNode& head)
{
    RemoveFromList();
    prev = head.prev;
    next = &head;
    head.prev->next = this;
    head.prev = this;
}

void WindZoneListNode::RemoveFromList()
{
    prev->next = next;
    next->prev = prev;
    prev = next = this;
}

WindZoneList& GetWindZoneList()
{
    static WindZoneList s_List;
    return s_List;
}

WindZone::WindZone()
    : m_Mode(kWindZoneDirectional), m_Radius(0.0f), m_WindMain(0.0f), m_WindTurbulence(0.0f),
      m_WindPulseMagnitude(0.0f), m_WindPulseFrequency(0.0f), m_Node(this), m_Position(Vector3f::zero),
      m_Forward(Vector3f::zAxis)
{
}

WindZone::~WindZone()
{
    RemoveFromManager();
}

void WindZone::AddToManager()
{
    m_Node.InsertBefore(GetWindZoneList());
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

Vector4f WindZone::ComputeWind(const AABB& bounds, float time) const
{
    const Vector3f& center = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    const float angle = center.z * 0.1f + (center.x * 0.1f + time * kPI * m_WindPulseFrequency);
    float pulse = m_WindPulseMagnitude *
                      ((std::cos(angle * 0.05f) + std::cos(angle) + std::cos(angle * 0.375f)) * 0.333f) +
                  1.0f;

    Vector3f direction;
    if (m_Mode != kWindZoneDirectional)
    {
        const Vector3f position = GetWindPosition();
        const float s = 1.0f - SqrDistancePointBox(position, bounds) / (m_Radius * m_Radius);
        // Also refuses a zero radius (NaN or minus infinity here).
        if (!(s > 0.0f))
            return Vector4f::zero;
        // Three quarters of the way up the box: trees bend from their crown rather than their middle.
        const Vector3f target(center.x, center.y + extent.y * 0.5f, center.z);
        direction = NormalizeSafe(target - position);
        pulse *= s;
    }
    else
    {
        direction = NormalizeSafe(GetWindForward());
    }
    return Vector4f(direction * pulse * m_WindMain, pulse * m_WindTurbulence);
}

Vector4f ComputeWindAtPosition(const WindZoneList& list, const AABB& bounds, float time)
{
    Vector4f wind = Vector4f::zero;
    for (const WindZoneListNode* node = list.next; node != &list; node = node->next)
        wind += node->zone->ComputeWind(bounds, time);
    return wind;
}
