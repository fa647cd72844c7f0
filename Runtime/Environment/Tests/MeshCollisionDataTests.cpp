// Mesh collision data against a recording physics module: cooking on demand, streams, dirty flag and release.
#include "Runtime/Environment/MeshCollisionData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

// MeshCollisionData only takes Mesh by reference and RecordingPhysics never reads it, so an empty
// type is enough here.
class Mesh
{
};

namespace
{
// Derives from IPhysics as well so that SetIPhysics accepts it and GetMeshCollisionPhysics can
// cross-cast it; each call is logged as text so tests compare the exact sequence.
class RecordingPhysics : public IPhysics, public IMeshCollisionPhysics
{
public:
    std::vector<std::string> calls;
    int next = 1;
    bool failCooking = false;

    // Fake handles are consecutive integers starting at 1, never null and never dereferenced; Id
    // turns them back into the number used in the log.
    void* Make() { return reinterpret_cast<void*>(intptr_t(next++)); }
    static int Id(void* p) { return int(reinterpret_cast<intptr_t>(p)); }

    void* CreateShapeFromStream(void* stream, int kind) override
    {
        void* shape = Make();
        calls.push_back("shape" + std::to_string(Id(shape)) + " from stream" + std::to_string(Id(stream)) +
                        " kind " + std::to_string(kind));
        return shape;
    }
    void ReleaseTriangleMeshShape(void* shape) override { calls.push_back("release mesh" + std::to_string(Id(shape))); }
    void ReleaseConvexShape(void* shape) override { calls.push_back("release convex" + std::to_string(Id(shape))); }
    void* CookMeshToShape(Mesh&, int kind) override
    {
        // Failing returns null without logging, so a failed cook leaves no trace in calls.
        if (failCooking)
            return nullptr;
        void* shape = Make();
        calls.push_back("cook shape" + std::to_string(Id(shape)) + " kind " + std::to_string(kind));
        return shape;
    }
    void* CookMeshToStream(Mesh&, int kind) override
    {
        void* stream = Make();
        calls.push_back("cook stream" + std::to_string(Id(stream)) + " kind " + std::to_string(kind));
        return stream;
    }
    void DeleteStream(void* stream) override { calls.push_back("delete stream" + std::to_string(Id(stream))); }
};

class MeshCollisionDataTest : public ::testing::Test
{
protected:
    // Registered per test and cleared afterwards, so tests outside the fixture see no physics.
    void SetUp() override { SetIPhysics(&m_Physics); }
    void TearDown() override { SetIPhysics(nullptr); }
    RecordingPhysics m_Physics;
    Mesh m_Mesh;
};

typedef std::vector<std::string> Calls;
} // namespace

TEST(MeshCollisionData, WithoutPhysicsThereAreNoShapes)
{
    // Relies on fixture tests having reset IPhysics to null in TearDown.
    ASSERT_EQ(GetIPhysics(), nullptr);
    Mesh mesh;
    MeshCollisionData data;
    EXPECT_EQ(data.GetTriangleMesh(mesh), nullptr);
    EXPECT_EQ(data.GetConvexMesh(mesh), nullptr);
    // Without physics CookStreams returns at once, so nothing is allocated and marking dirty has
    // no effect.
    data.CookStreams(mesh, kMeshCookConvexStream | kMeshCookTriangleStream);
    data.MarkDirtyIfAllocated();
    EXPECT_FALSE(data.IsDirty());
}

TEST_F(MeshCollisionDataTest, ShapesAreCookedOnceAndReleasedOnDestruction)
{
    {
        MeshCollisionData data;
        data.MarkDirtyIfAllocated();
        EXPECT_FALSE(data.IsDirty()); // nothing to go stale yet
        void* mesh = data.GetTriangleMesh(m_Mesh);
        // The second request returns the stored shape without a second cook.
        EXPECT_EQ(data.GetTriangleMesh(m_Mesh), mesh);
        void* convex = data.GetConvexMesh(m_Mesh);
        EXPECT_NE(convex, mesh);
        data.MarkDirtyIfAllocated();
        EXPECT_TRUE(data.IsDirty());
    }
    // Release on destruction frees the triangle slot before the convex one, each through its
    // kind's release call.
    EXPECT_EQ(m_Physics.calls, (Calls{"cook shape1 kind 0", "cook shape2 kind 1", "release mesh1", "release convex2"}));
}

TEST_F(MeshCollisionDataTest, FailedCookingLeavesNothingToRelease)
{
    m_Physics.failCooking = true;
    {
        MeshCollisionData data;
        EXPECT_EQ(data.GetConvexMesh(m_Mesh), nullptr);
        data.MarkDirtyIfAllocated();
        EXPECT_FALSE(data.IsDirty());
    }
    // Nothing was cooked, so nothing is released on destruction.
    EXPECT_TRUE(m_Physics.calls.empty());
}

TEST_F(MeshCollisionDataTest, StreamsAreCookedByFlagAndTurnedIntoShapes)
{
    struct Case
    {
        int cookFlags;
        int createFlags;
        bool expectDirty;
        Calls expected;
    };
    // Case 1: stream 1 becomes shape 2, stream deleted, shape released at destruction. Case 2:
    // same for convex, but KeepClean leaves it clean. Case 3: both streams kept unconverted and
    // deleted as streams at destruction. Case 4: nothing cooked, so no calls and clean.
    const Case cases[] = {
        {kMeshCookTriangleStream, kMeshCollisionCreateShapes, true,
         {"cook stream1 kind 0", "shape2 from stream1 kind 0", "delete stream1", "release mesh2"}},
        {kMeshCookConvexStream, kMeshCollisionCreateShapes | kMeshCollisionKeepClean, false,
         {"cook stream1 kind 1", "shape2 from stream1 kind 1", "delete stream1", "release convex2"}},
        {kMeshCookConvexStream | kMeshCookTriangleStream, 0, true,
         {"cook stream1 kind 0", "cook stream2 kind 1", "delete stream1", "delete stream2"}},
        {0, kMeshCollisionCreateShapes, false, {}},
    };
    for (const Case& c : cases)
    {
        m_Physics.calls.clear();
        // Resets the handle counter so each case's log starts numbering at 1.
        m_Physics.next = 1;
        {
            MeshCollisionData data;
            data.CookStreams(m_Mesh, c.cookFlags);
            data.CreateShapesFromStreams(c.createFlags);
            EXPECT_EQ(data.IsDirty(), c.expectDirty) << c.cookFlags << " " << c.createFlags;
        }
        EXPECT_EQ(m_Physics.calls, c.expected) << c.cookFlags << " " << c.createFlags;
    }
}

TEST_F(MeshCollisionDataTest, RecookingReleasesWhatWasThere)
{
    MeshCollisionData data;
    data.GetTriangleMesh(m_Mesh);
    data.CookStreams(m_Mesh, kMeshCookTriangleStream);
    data.CookStreams(m_Mesh, kMeshCookTriangleStream);
    // A waiting stream is used when the shape is asked for.
    void* shape = data.GetTriangleMesh(m_Mesh);
    EXPECT_EQ(RecordingPhysics::Id(shape), 4);
    // Each recook first releases the slot's contents: shape 1 through the triangle release, then
    // stream 2 by DeleteStream. The final request converts stream 3 into shape 4 instead of
    // cooking from the mesh.
    EXPECT_EQ(m_Physics.calls, (Calls{"cook shape1 kind 0", "release mesh1", "cook stream2 kind 0", "delete stream2",
                                      "cook stream3 kind 0", "shape4 from stream3 kind 0", "delete stream3"}));
}
