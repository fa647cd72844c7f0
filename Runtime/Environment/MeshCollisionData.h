// The physics shapes cooked from one mesh (a convex hull and a triangle mesh), kept with the mesh so that every
// mesh collider using it shares them, and the physics module calls that cook and release them.
#pragma once

class Mesh;

enum MeshCollisionShapeKind
{
    kMeshShapeTriangleMesh = 0,
    kMeshShapeConvex = 1,
};

// Flags of CookStreams (which streams to cook) and CreateShapesFromStreams.
enum MeshCollisionFlags
{
    kMeshCollisionKeepClean = 0x1,    // CreateShapesFromStreams: do not mark the data dirty
    kMeshCollisionCreateShapes = 0x2, // CreateShapesFromStreams: turn the streams into shapes
    kMeshCookConvexStream = 0x2,      // CookStreams
    kMeshCookTriangleStream = 0x4,    // CookStreams
};

// What the mesh collision data needs of the 3D physics module. The module implements it beside IPhysics; the
// data finds it through GetIPhysics, so a build without physics simply has no shapes.
class IMeshCollisionPhysics
{
public:
    virtual ~IMeshCollisionPhysics() {}
    // kind kMeshShapeConvex makes a convex shape, anything else a triangle mesh.
    virtual void* CreateShapeFromStream(void* stream, int kind) = 0;
    virtual void ReleaseTriangleMeshShape(void* shape) = 0;
    virtual void ReleaseConvexShape(void* shape) = 0;
    // Cooks with the default cooking parameters; null when the mesh cannot be cooked.
    virtual void* CookMeshToShape(Mesh& mesh, int kind) = 0;
    virtual void* CookMeshToStream(Mesh& mesh, int kind) = 0;
    virtual void DeleteStream(void* stream) = 0;
};

// The module's implementation, or null when physics is absent.
IMeshCollisionPhysics* GetMeshCollisionPhysics();

class MeshCollisionData
{
public:
    MeshCollisionData();
    ~MeshCollisionData();
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    // Called when the mesh's vertices or indices change: only data that exists can go stale.
    void MarkDirtyIfAllocated();

    // The existing shape, or one cooked now (from a waiting stream, else from the mesh); null without physics or
    // when cooking fails.
    void* GetTriangleMesh(Mesh& mesh);
    void* GetConvexMesh(Mesh& mesh);

    // Cooks the requested streams (may run off the main thread); an earlier stream or shape of that kind is
    // released first.
    void CookStreams(Mesh& mesh, int flags);
    void CreateShapesFromStreams(int flags);
    // Releases both shapes and any waiting streams through the physics module.
    void Release();

    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }
    bool HasTriangleMeshShape() const { return m_TriangleMesh.state == kShape; }
    bool HasConvexShape() const { return m_ConvexMesh.state == kShape; }
    bool HasTriangleMeshStream() const { return m_TriangleMesh.state == kStream; }
    bool HasConvexStream() const { return m_ConvexMesh.state == kStream; }

private:
    enum State
    {
        kNone,
        kStream,
        kShape,
    };
    struct Slot
    {
        State state;
        void* pointer;
    };

    void* GetShape(Slot& slot, Mesh& mesh, int kind);
    void ReleaseSlot(Slot& slot, int kind);
    bool ConvertStream(Slot& slot, int kind);

    Slot m_ConvexMesh;
    Slot m_TriangleMesh;
    bool m_Dirty;
};
