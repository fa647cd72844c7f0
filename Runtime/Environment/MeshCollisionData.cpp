// Mesh collision shapes: cooking, conversion of streams and release; see MeshCollisionData.h.
#include "Runtime/Environment/MeshCollisionData.h"

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

// Cross-casts the registered IPhysics to the mesh interface. dynamic_cast yields null both when no
// physics is registered and when the registered module does not implement IMeshCollisionPhysics,
// so each caller here checks for null before use.
IMeshCollisionPhysics* GetMeshCollisionPhysics()
{
    return dynamic_cast<IMeshCollisionPhysics*>(GetIPhysics());
}

MeshCollisionData::MeshCollisionData() : m_ConvexMesh{kNone, nullptr}, m_TriangleMesh{kNone, nullptr}, m_Dirty(false)
{
}

MeshCollisionData::~MeshCollisionData()
{
    Release();
}

void MeshCollisionData::MarkDirtyIfAllocated()
{
    // Only data that exists can go stale, so empty slots (never cooked, or cooking failed) leave
    // the flag clear.
    if (m_ConvexMesh.state != kNone || m_TriangleMesh.state != kNone)
        m_Dirty = true;
}

void MeshCollisionData::ReleaseSlot(Slot& slot, int kind)
{
    IMeshCollisionPhysics* physics = GetMeshCollisionPhysics();
    // Streams are deleted the same way for both kinds; the kind only picks the release call for a
    // finished shape.
    if (physics != nullptr && slot.pointer != nullptr)
    {
        if (slot.state == kStream)
            physics->DeleteStream(slot.pointer);
        else if (kind == kMeshShapeConvex)
            physics->ReleaseConvexShape(slot.pointer);
        else
            physics->ReleaseTriangleMeshShape(slot.pointer);
    }
    // The slot is reset even when physics is absent or the pointer was null, so it always ends
    // empty.
    slot.state = kNone;
    slot.pointer = nullptr;
}

bool MeshCollisionData::ConvertStream(Slot& slot, int kind)
{
    IMeshCollisionPhysics* physics = GetMeshCollisionPhysics();
    // Only a slot holding a stream is touched; shapes and empty slots return false unchanged.
    if (slot.state != kStream || physics == nullptr)
        return false;
    void* stream = slot.pointer;
    slot.pointer = physics->CreateShapeFromStream(stream, kind);
    slot.state = slot.pointer != nullptr ? kShape : kNone;
    // The stream is consumed either way: deleted after conversion, so a failed conversion leaves
    // the slot kNone rather than holding a dead stream.
    physics->DeleteStream(stream);
    return slot.state == kShape;
}

void* MeshCollisionData::GetShape(Slot& slot, Mesh& mesh, int kind)
{
    if (slot.state == kShape)
        return slot.pointer;
    // Order of sources: existing shape, waiting stream, then the mesh. A stream that fails to
    // convert leaves the slot kNone, so control falls through to cooking from the mesh.
    if (ConvertStream(slot, kind))
        return slot.pointer;
    IMeshCollisionPhysics* physics = GetMeshCollisionPhysics();
    if (physics == nullptr)
        return nullptr;
    slot.pointer = physics->CookMeshToShape(mesh, kind);
    slot.state = slot.pointer != nullptr ? kShape : kNone;
    return slot.pointer;
}

void* MeshCollisionData::GetTriangleMesh(Mesh& mesh)
{
    return GetShape(m_TriangleMesh, mesh, kMeshShapeTriangleMesh);
}

void* MeshCollisionData::GetConvexMesh(Mesh& mesh)
{
    return GetShape(m_ConvexMesh, mesh, kMeshShapeConvex);
}

void MeshCollisionData::CookStreams(Mesh& mesh, int flags)
{
    IMeshCollisionPhysics* physics = GetMeshCollisionPhysics();
    if (physics == nullptr)
        return;
    struct Request
    {
        int flag;
        Slot* slot;
        int kind;
    };
    // The triangle request comes first, so with both flags the triangle stream is cooked before
    // the convex one.
    const Request requests[] = {{kMeshCookTriangleStream, &m_TriangleMesh, kMeshShapeTriangleMesh},
                                {kMeshCookConvexStream, &m_ConvexMesh, kMeshShapeConvex}};
    for (const Request& request : requests)
    {
        if ((flags & request.flag) == 0)
            continue;
        // Overwriting the slot would leak what it held.
        ReleaseSlot(*request.slot, request.kind);
        request.slot->pointer = physics->CookMeshToStream(mesh, request.kind);
        request.slot->state = request.slot->pointer != nullptr ? kStream : kNone;
    }
}

void MeshCollisionData::CreateShapesFromStreams(int flags)
{
    // Decided before conversion: waiting streams count as allocated data, so cooking streams
    // dirties the data unless kMeshCollisionKeepClean is given.
    if ((m_ConvexMesh.state != kNone || m_TriangleMesh.state != kNone) && (flags & kMeshCollisionKeepClean) == 0)
        m_Dirty = true;
    if (flags & kMeshCollisionCreateShapes)
    {
        ConvertStream(m_TriangleMesh, kMeshShapeTriangleMesh);
        ConvertStream(m_ConvexMesh, kMeshShapeConvex);
    }
}

void MeshCollisionData::Release()
{
    // Triangle slot is released before the convex slot.
    ReleaseSlot(m_TriangleMesh, kMeshShapeTriangleMesh);
    ReleaseSlot(m_ConvexMesh, kMeshShapeConvex);
}
