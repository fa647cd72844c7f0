// Primitive shapes: the components of each kind in order, the mesh, material and collider steps through their hooks,
// and kinds outside the table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/Primitives.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

namespace
{
// What the stand-ins and hooks saw: "reset", "bounds", "awake <mode>" per component, and the hook calls.
std::vector<std::pair<int, std::string>>& Calls()
{
    // A function-local static, so the log outlives each test; SetUp clears it and the main test
    // clears it again per shape, and entries are told apart by instance ID.
    static std::vector<std::pair<int, std::string>> calls;
    return calls;
}

// Stand-ins for the mesh, collider and renderer classes, which are written elsewhere.
#define PRIMITIVE_STAND_IN(NAME, BASE)                                                                                 \
    class NAME : public BASE                                                                                           \
    {                                                                                                                  \
        REGISTER_DERIVED_CLASS(NAME, BASE)                                                                             \
      public:                                                                                                          \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : BASE(label, mode) {}                    \
        void ResetToDefaults() override { Calls().emplace_back(GetInstanceID(), "reset"); }                            \
        void ResetFromBounds() override { Calls().emplace_back(GetInstanceID(), "bounds"); }                           \
        void AwakeAfterLoad(AwakeMode mode) override                                                                   \
        {                                                                                                              \
            BASE::AwakeAfterLoad(mode);                                                                                \
            Calls().emplace_back(GetInstanceID(), "awake " + std::to_string(int(mode)));                               \
        }                                                                                                              \
    };

// The abstract bases record nothing themselves.
#define ABSTRACT_STAND_IN(NAME)                                                                                        \
    class NAME : public Component                                                                                      \
    {                                                                                                                  \
        REGISTER_DERIVED_ABSTRACT_CLASS(NAME, Component)                                                               \
      public:                                                                                                          \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}               \
    };

ABSTRACT_STAND_IN(Collider)
ABSTRACT_STAND_IN(Renderer)
PRIMITIVE_STAND_IN(MeshFilter, Component)
PRIMITIVE_STAND_IN(SphereCollider, Collider)
PRIMITIVE_STAND_IN(CapsuleCollider, Collider)
PRIMITIVE_STAND_IN(BoxCollider, Collider)
PRIMITIVE_STAND_IN(MeshCollider, Collider)
PRIMITIVE_STAND_IN(MeshRenderer, Renderer)
#undef PRIMITIVE_STAND_IN
#undef ABSTRACT_STAND_IN

IMPLEMENT_CLASS(MeshFilter)
IMPLEMENT_ABSTRACT_CLASS(Collider)
IMPLEMENT_CLASS(SphereCollider)
IMPLEMENT_CLASS(CapsuleCollider)
IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_CLASS(MeshCollider)
IMPLEMENT_ABSTRACT_CLASS(Renderer)
IMPLEMENT_CLASS(MeshRenderer)

// A physics module that records the capsule heights it was given.
class RecordingPhysics : public IPhysics, public IPrimitivePhysics
{
  public:
    void SetCapsuleColliderHeight(Component& collider, float height) override
    {
        // std::to_string formats a float with six decimals, so a height of 2.0f is logged as
        // "height 2.000000"; the check at the end of the main test builds its string the same way,
        // so the formats always agree.
        Calls().emplace_back(collider.GetInstanceID(), "height " + std::to_string(height));
    }
};

// Only the pointer's identity matters: the material hook compares against it to label a call
// "default material". SetUp sets it after installing the hooks, which is fine because the lambda
// reads the global when it is called.
Object* gDefaultMaterial = nullptr;

class PrimitivesTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        // Cleared before the base setup runs, so calls made while the scene is prepared stay in
        // the log.
        Calls().clear();
        SceneTest::SetUp();
        RebuildComponentRequirementTables();
        PrimitiveHooks hooks;
        // A null mesh is logged as "mesh none"; the main test expects this as the filter's last
        // call.
        hooks.setSharedMesh = [](Component& meshFilter, Object* mesh)
        { Calls().emplace_back(meshFilter.GetInstanceID(), mesh != nullptr ? "mesh" : "mesh none"); };
        hooks.setMaterial = [](Component& renderer, Object* material, int slot)
        {
            // The slot is appended, so the renderer's first slot given the default material logs
            // "default material 0".
            Calls().emplace_back(renderer.GetInstanceID(),
                                 (material == gDefaultMaterial ? "default material " : "material ") +
                                     std::to_string(slot));
        };
        hooks.getDefaultDiffuseMaterial = []() { return gDefaultMaterial; };
        SetPrimitiveHooks(hooks);
        // A plain game object stands in for the material; only its address is used.
        gDefaultMaterial = MakeGameObject("material stand-in", false);
    }
    void TearDown() override
    {
        // Both are reset because the physics module in the main test is a local that would dangle,
        // and the capsule test asserts that no module is set when it starts.
        SetPrimitiveHooks(PrimitiveHooks());
        SetIPhysics(nullptr);
        SceneTest::TearDown();
    }
    void RegisterMoreClasses() override
    {
        // Every RegisterClass here has the same signature, so the braced list deduces one
        // function-pointer type. The abstract bases are not in the list.
        for (auto registerClass :
             {&MeshFilter::RegisterClass, &SphereCollider::RegisterClass, &CapsuleCollider::RegisterClass,
              &BoxCollider::RegisterClass, &MeshCollider::RegisterClass, &MeshRenderer::RegisterClass})
            registerClass();
    }

    // The calls made on the object, in order.
    static std::vector<std::string> CallsOn(Object* object)
    {
        std::vector<std::string> out;
        for (const auto& call : Calls())
        {
            // Only entries with this object's instance ID are kept, in the order they were logged.
            if (call.first == object->GetInstanceID())
                out.push_back(call.second);
        }
        return out;
    }
    static std::vector<int> ClassIDs(GameObject& gameObject)
    {
        std::vector<int> out;
        // Components are listed in container order; the main test expects the Transform at index
        // 0, then filter, collider and renderer.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            out.push_back(gameObject.GetComponentClassIDAtIndex(i));
        return out;
    }
};

// One expected outcome per shape: the class of the collider at index 2, whether one capsule height
// of 2 is set, and whether the collider's last three calls are reset, bounds, awake 0.
struct PrimitiveCase
{
    int type;
    const char* name;
    int colliderClassID;
    bool setsCapsuleHeight;
    bool resetsCollider;
};
// Cylinder expects a CapsuleCollider, like Capsule, and also expects a height to be set.
const PrimitiveCase kPrimitiveCases[] = {
    {kPrimitiveSphere, "Sphere", ClassID(SphereCollider), false, false},
    {kPrimitiveCapsule, "Capsule", ClassID(CapsuleCollider), true, false},
    {kPrimitiveCylinder, "Cylinder", ClassID(CapsuleCollider), true, false},
    {kPrimitiveCube, "Cube", ClassID(BoxCollider), false, true},
    {kPrimitivePlane, "Plane", ClassID(MeshCollider), false, true},
    {kPrimitiveQuad, "Quad", ClassID(MeshCollider), false, true},
};
} // namespace

TEST_F(PrimitivesTest, EachKindGetsItsComponentsInOrderAndIsFitted)
{
    RecordingPhysics physics;
    SetIPhysics(&physics);
    for (const PrimitiveCase& c : kPrimitiveCases)
    {
        SCOPED_TRACE(c.name);
        // Clearing per case keeps each shape's log limited to its own creation.
        Calls().clear();
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, primitive);
        EXPECT_STREQ(c.name, primitive->GetName());
        EXPECT_TRUE(primitive->IsActive());
        ASSERT_EQ((std::vector<int>{ClassID(Transform), ClassID(MeshFilter), c.colliderClassID, ClassID(MeshRenderer)}),
                  ClassIDs(*primitive));

        // No built-in resources are loaded here: the filter's mesh is set to none.
        std::vector<std::string> meshFilterCalls = CallsOn(primitive->GetComponentPtrAtIndex(1));
        // back() assumes the filter received at least one call.
        EXPECT_EQ("mesh none", meshFilterCalls.back());

        const std::vector<std::string> colliderCalls = CallsOn(primitive->GetComponentPtrAtIndex(2));
        // The collider's last three calls are compared as a group. For a Cube the log ends with
        // "reset", "bounds", "awake 0", so the comparison is true and matches resetsCollider. For
        // a Sphere it must be false.
        const std::vector<std::string> fitted(colliderCalls.end() - 3, colliderCalls.end());
        EXPECT_EQ(c.resetsCollider, (fitted == std::vector<std::string>{"reset", "bounds", "awake 0"}))
            << testing::PrintToString(colliderCalls);
        // Exactly one height call for the capsule-shaped kinds and none for the others.
        EXPECT_EQ(c.setsCapsuleHeight ? 1 : 0,
                  std::count(colliderCalls.begin(), colliderCalls.end(), "height " + std::to_string(2.0f)));

        EXPECT_EQ("default material 0", CallsOn(primitive->GetComponentPtrAtIndex(3)).back());
    }
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
}

TEST_F(PrimitivesTest, CapsuleWithoutPhysicsModuleKeepsItsCollider)
{
    // TearDown of an earlier test cleared the module, so this capsule is built with no physics.
    ASSERT_EQ(nullptr, GetIPhysics());
    GameObject* capsule = CreatePrimitive(kPrimitiveCapsule);
    ASSERT_NE(nullptr, capsule);
    // Without a module, the height step is skipped silently: the collider stays and nothing is
    // logged to the console.
    EXPECT_NE(nullptr, capsule->QueryComponentExactClass(ClassID(CapsuleCollider)));
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
}

TEST_F(PrimitivesTest, KindsOutsideTheTableGiveNothing)
{
    // Counting game objects before and after shows that an unknown kind also leaves no partly
    // built object behind.
    std::vector<Object*> before;
    Object::FindObjectsOfDerivedClass(ClassID(GameObject), &before, false);
    // The test expects 6 and -1 to return null.
    EXPECT_EQ(nullptr, CreatePrimitive(6));
    EXPECT_EQ(nullptr, CreatePrimitive(-1));
    std::vector<Object*> after;
    Object::FindObjectsOfDerivedClass(ClassID(GameObject), &after, false);
    EXPECT_EQ(before.size(), after.size());
}

TEST_F(PrimitivesTest, WithoutHooksOrComponentClassesTheShapeIsStillMade)
{
    // With default-constructed hooks there is no mesh, material or default-material callback, yet
    // the shape still gets all four components.
    SetPrimitiveHooks(PrimitiveHooks());
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(4, cube->GetComponentCount());
}
