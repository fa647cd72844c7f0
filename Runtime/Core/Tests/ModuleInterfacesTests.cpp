/*
 * Checks that each module getter starts out null, returns exactly the pointer passed to its
 * setter, and reads null again once null is set. It relies on nothing having registered an
 * interface earlier in the process.
 */
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

#include <gtest/gtest.h>

namespace
{
class FakeAudio : public IAudio
{
};
class FakePhysics : public IPhysics
{
};
} // namespace

TEST(ModuleInterfaces, GettersAreNullUntilRegisteredAndAfterCleanUp)
{
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(nullptr, GetIPhysics());
    EXPECT_EQ(nullptr, GetIRaycast());
    EXPECT_EQ(nullptr, GetITerrainManager());
    EXPECT_EQ(nullptr, GetIAnimation());
    EXPECT_EQ(nullptr, GetIAnimationStateNetworkProvider());
    EXPECT_EQ(nullptr, g_IPhysics2D);

    FakeAudio audio;
    FakePhysics physics;
    SetIAudio(&audio);
    SetIPhysics(&physics);
    EXPECT_EQ(&audio, GetIAudio());
    EXPECT_EQ(&physics, GetIPhysics());
    SetIAudio(nullptr);
    SetIPhysics(nullptr);
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(nullptr, GetIPhysics());
}
