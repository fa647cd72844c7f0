// Primitive shapes: the table of kinds and the steps that build one.
#include "Runtime/GameObjects/Primitives.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/SceneQueries.h"
#include "Runtime/Resources/BuiltinResourceManager.h"

namespace
{
struct PrimitiveKind
{
    const char* name;
    const char* collider;
    const char* mesh;
    // How the collider is fitted to the mesh: a capsule's height, or a reset that reads the new mesh's bounds.
    bool setsCapsuleHeight;
    bool resetsCollider;
};

const PrimitiveKind kPrimitiveKinds[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", false, false},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", true, false},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", true, false},
    {"Cube", "BoxCollider", "Cube.fbx", false, true},
    {"Plane", "MeshCollider", "New-Plane.fbx", false, true},
    {"Quad", "MeshCollider", "Quad.fbx", false, true},
};
const int kPrimitiveKindCount = int(sizeof(kPrimitiveKinds) / sizeof(kPrimitiveKinds[0]));

const float kPrimitiveCapsuleHeight = 2.0f;

PrimitiveHooks gPrimitiveHooks;
} // namespace

GameObject* CreatePrimitive(int type)
{
    // A negative type or one past the table's end returns null before any game object is made; six
    // rows make 0..5 the valid range.
    if (type < 0 || type >= kPrimitiveKindCount)
        return nullptr;
    const PrimitiveKind& kind = kPrimitiveKinds[type];
    // The collider's class name comes from the row, so a Cylinder gets a CapsuleCollider and a
    // Plane or Quad a MeshCollider.
    GameObject* gameObject = CreateGameObject(kind.name, {"MeshFilter", kind.collider, "MeshRenderer"});
    if (gameObject == nullptr)
        return nullptr;

    // Each step below looks its component up again and is skipped when that component is absent,
    // so a left-out component does not stop the others.
    if (Component* meshFilter = gameObject->QueryComponentExactClass(ClassID(MeshFilter)))
    {
        // A mesh missing from the built-in resources leaves the filter empty.
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassID(Mesh), kind.mesh);
        if (gPrimitiveHooks.setSharedMesh != nullptr)
            gPrimitiveHooks.setSharedMesh(*meshFilter, mesh);
    }

    // An unknown class name gives -1, which skips all collider fitting rather than querying with
    // an invalid ID.
    const int colliderClassID = Object::StringToClassID(kind.collider);
    Component* collider = colliderClassID != -1 ? gameObject->QueryComponentExactClass(colliderClassID) : nullptr;
    if (collider != nullptr)
    {
        // Without a physics module there is no capsule to size.
        if (kind.setsCapsuleHeight)
        {
            if (IPrimitivePhysics* physics = dynamic_cast<IPrimitivePhysics*>(GetIPhysics()))
                physics->SetCapsuleColliderHeight(*collider, kPrimitiveCapsuleHeight);
        }
        // The mesh filter was given its mesh above, so by the time of this reset the new mesh is
        // already in place on the game object.
        if (kind.resetsCollider)
            ResetAndAwakeObject(*collider);
    }

    if (Component* renderer = gameObject->QueryComponentExactClass(ClassID(MeshRenderer)))
    {
        // Without the material hook the renderer still gets setMaterial, with null, in slot 0.
        Object* material = gPrimitiveHooks.getDefaultDiffuseMaterial != nullptr
                               ? gPrimitiveHooks.getDefaultDiffuseMaterial()
                               : nullptr;
        if (gPrimitiveHooks.setMaterial != nullptr)
            gPrimitiveHooks.setMaterial(*renderer, material, 0);
    }
    return gameObject;
}

void SetPrimitiveHooks(const PrimitiveHooks& hooks)
{
    gPrimitiveHooks = hooks;
}

const PrimitiveHooks& GetPrimitiveHooks()
{
    return gPrimitiveHooks;
}
