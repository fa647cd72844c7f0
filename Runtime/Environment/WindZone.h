// Wind zones: the process-wide list of active zones and the wind they exert on an object's bounding box.
// Terrain trees and the particle external-forces module read it. Main thread only.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"

class WindZone;

// A link of the intrusive, circular wind-zone list; the head is a link without a zone and links to itself when
// the list is empty.
struct WindZoneListNode
{
    WindZoneListNode* prev;
    WindZoneListNode* next;
    WindZone* zone;

    WindZoneListNode() : prev(this), next(this), zone(nullptr) {}
    explicit WindZoneListNode(WindZone* owner) : prev(this), next(this), zone(owner) {}
    ~WindZoneListNode() { RemoveFromList(); }
    WindZoneListNode(const WindZoneListNode&) = delete;
    WindZoneListNode& operator=(const WindZoneListNode&) = delete;

    bool IsInList() const { return next != this; }
    // Appends this link before head (at the end of the list); a link already in a list is moved.
    void InsertBefore(WindZoneListNode& head);
    void RemoveFromList();
};

typedef WindZoneListNode WindZoneList;

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// The zone's settings. Position and forward direction come from the zone's transform: the component overrides
// the two getters; the defaults return values set with SetPlacement (used where no transform exists).
class WindZone
{
public:
    WindZone();
    virtual ~WindZone();
    WindZone(const WindZone&) = delete;
    WindZone& operator=(const WindZone&) = delete;

    // Entering and leaving the process-wide list (the component does this when it is enabled and disabled).
    void AddToManager();
    void RemoveFromManager();

    int m_Mode;                  // 0 directional, anything else spherical
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;

    virtual Vector3f GetWindPosition() const { return m_Position; }
    virtual Vector3f GetWindForward() const { return m_Forward; }
    void SetPlacement(const Vector3f& position, const Vector3f& forward) { m_Position = position; m_Forward = forward; }

    // (direction-scaled strength, turbulence) at an object's bounding box at the given wind time.
    Vector4f ComputeWind(const AABB& bounds, float time) const;

private:
    WindZoneListNode m_Node;
    Vector3f m_Position;
    Vector3f m_Forward;
};

WindZoneList& GetWindZoneList();

// Sum of the wind of every zone in the list at the bounding box, in list order; zero without zones. The wind time
// is the time manager's current time (the sum of its two time values, as a float); callers pass it so that a
// frame can be replayed.
Vector4f ComputeWindAtPosition(const WindZoneList& list, const AABB& bounds, float time);
