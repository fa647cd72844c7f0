// Primitive shapes made from code (sphere, capsule, cylinder, cube, plane, quad): a game object with a mesh filter
// holding the built-in mesh, a fitting collider and a mesh renderer with the default material.
#pragma once

class Component;
class GameObject;
class Object;

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// A new active game object named after the kind with a Transform, a MeshFilter, the kind's collider and a
// MeshRenderer, in that order; null for a kind outside 0..5. Components whose classes this program cannot make
// are reported and left out.
GameObject* CreatePrimitive(int type);

// What primitives need of the mesh and rendering code, installed by it; every call is skipped while it is null.
struct PrimitiveHooks
{
    // MeshFilter::SetSharedMesh (null clears the mesh).
    void (*setSharedMesh)(Component& meshFilter, Object* mesh) = nullptr;
    // Renderer::SetMaterial: the material into the renderer's slot.
    void (*setMaterial)(Component& renderer, Object* material, int slot) = nullptr;
    // GetDefaultDiffuseMaterial.
    Object* (*getDefaultDiffuseMaterial)() = nullptr;
};
void SetPrimitiveHooks(const PrimitiveHooks& hooks);
const PrimitiveHooks& GetPrimitiveHooks();

// What primitives need of the 3D physics module. The module implements it beside IPhysics and primitives find it
// through GetIPhysics, so a build without physics leaves capsules at their default height.
class IPrimitivePhysics
{
  public:
    virtual ~IPrimitivePhysics() {}
    // CapsuleCollider::SetHeight on a capsule collider component.
    virtual void SetCapsuleColliderHeight(Component& collider, float height) = 0;
};
