// Wind zones: the list, directional and spherical wind, and the sum over zones.
#include "Runtime/Environment/WindZone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float Pulse(float magnitude, float frequency, const Vector3f& center, float time)
{
    const float angle = center.z * 0.1f + (center.x * 0.1f + time * kPI * frequency);
    return magnitude * ((std::cos(angle * 0.05f) + std::cos(angle) + std::cos(angle * 0.375f)) * 0.333f) + 1.0f;
}

void ExpectWind(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}
} // namespace

TEST(WindZone, NoZonesNoWind)
{
    ASSERT_FALSE(GetWindZoneList().IsInList());
    EXPECT_EQ(ComputeWindAtPosition(GetWindZoneList(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), 4.0f), Vector4f::zero);
}

TEST(WindZone, DirectionalZoneBlowsAlongItsForwardAxis)
{
    WindZone zone;
    zone.m_Mode = kWindZoneDirectional;
    zone.m_WindMain = 2.0f;
    zone.m_WindTurbulence = 0.5f;
    zone.m_WindPulseMagnitude = 0.8f;
    zone.m_WindPulseFrequency = 0.3f;
    zone.SetPlacement(Vector3f(100, 100, 100), Vector3f(0, 0, 4)); // not normalised on purpose
    const Vector3f center(3, 1, -2);
    const float pulse = Pulse(0.8f, 0.3f, center, 7.5f);
    ExpectWind(zone.ComputeWind(AABB(center, Vector3f(1, 1, 1)), 7.5f), Vector4f(0, 0, pulse * 2.0f, pulse * 0.5f));
}

TEST(WindZone, SphericalZoneFadesWithDistanceAndStopsAtItsRadius)
{
    WindZone zone;
    zone.m_Mode = kWindZoneSpherical;
    zone.m_Radius = 10.0f;
    zone.m_WindMain = 1.0f;
    zone.m_WindTurbulence = 3.0f;
    zone.SetPlacement(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    const Vector3f extent(1, 2, 1);

    // The box holds the zone: full strength, towards three quarters of the box's height.
    Vector3f center(0.5f, 0.0f, 0.0f);
    Vector3f toward = NormalizeSafe(Vector3f(0.5f, 1.0f, 0.0f));
    ExpectWind(zone.ComputeWind(AABB(center, extent), 0.0f), Vector4f(toward, 3.0f));

    // Nearest point 6 away: s = 1 - 36 / 100.
    center = Vector3f(7.0f, 0.0f, 0.0f);
    toward = NormalizeSafe(Vector3f(7.0f, 1.0f, 0.0f));
    ExpectWind(zone.ComputeWind(AABB(center, extent), 0.0f), Vector4f(toward * 0.64f, 0.64f * 3.0f));

    // At or beyond the radius, and with no radius at all: nothing.
    for (float x : {11.0f, 40.0f})
        EXPECT_EQ(zone.ComputeWind(AABB(Vector3f(x, 0, 0), extent), 0.0f), Vector4f::zero) << x;
    zone.m_Radius = 0.0f;
    EXPECT_EQ(zone.ComputeWind(AABB(Vector3f(0, 0, 0), extent), 0.0f), Vector4f::zero);
}

TEST(WindZone, ListSumsEnabledZonesAndForgetsDestroyedOnes)
{
    WindZone a;
    a.m_WindMain = 1.0f;
    a.SetPlacement(Vector3f::zero, Vector3f(1, 0, 0));
    a.AddToManager();
    {
        WindZone b;
        b.m_WindMain = 2.0f;
        b.m_WindTurbulence = 1.0f;
        b.SetPlacement(Vector3f::zero, Vector3f(0, 1, 0));
        b.AddToManager();
        b.AddToManager(); // adding twice keeps one entry
        ExpectWind(ComputeWindAtPosition(GetWindZoneList(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f),
                   Vector4f(1, 2, 0, 1));
    }
    ExpectWind(ComputeWindAtPosition(GetWindZoneList(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f),
               Vector4f(1, 0, 0, 0));
    a.RemoveFromManager();
    EXPECT_FALSE(GetWindZoneList().IsInList());
}
