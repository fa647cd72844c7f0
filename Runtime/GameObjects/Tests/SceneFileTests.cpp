// A scene made by the data builder (game objects and transforms with a hierarchy) is loaded through the persistent
// manager, and its world positions, rotations and scales are checked against GLM computing from the description.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
// One node of the reference hierarchy. The JSON description and the expected world values both
// come from this table, so changing a row changes the input and the expectation together.
struct Node
{
    const char* name;
    int parent; // index into the table, -1 for a root
    glm::vec3 position;
    // Need not be unit length, because NodeRotation normalizes it; Foot's {1, 1, 0} becomes about
    // {0.707, 0.707, 0}.
    glm::vec3 axis;
    // In radians, as glm::angleAxis takes them; a negative angle such as Hand's -1.3 turns the
    // other way.
    float angle;
    // Hand's negative x scale and the non-uniform scales of Arm and Foot leave shear in the world
    // matrices, which the lossy world scale check at the end of the loop has to cope with.
    glm::vec3 scale;
    // Self-active flag only: Foot is active itself but sits under the inactive Leg.
    bool active;
    int tag;
};

// Path IDs: game object of node i is 2i + 1, its transform 2i + 2.
const Node kNodes[] = {
    {"Root", -1, {1, 2, 3}, {0, 1, 0}, 0.5f, {2, 2, 2}, true, 0},
    {"Arm", 0, {0.5f, 1.25f, -1}, {1, 0, 0}, 0.9f, {1, 3, 0.5f}, true, 0},
    {"Hand", 1, {0, -2, 0.25f}, {0, 0.6f, 0.8f}, -1.3f, {-1, 1, 1}, true, 7},
    {"Leg", 0, {-1, -1, 0}, {0, 0, 1}, 0.2f, {1, 1, 1}, false, 0},
    {"Foot", 3, {0, -1, 0.5f}, {1, 1, 0}, 2.1f, {0.5f, 0.5f, 0.5f}, true, 0},
    {"Camera", -1, {0, 10, -10}, {1, 0, 0}, 0.7f, {1, 1, 1}, true, 5},
};
// Six nodes, so the loaded file is expected to give back twelve objects.
const int kNodeCount = int(sizeof(kNodes) / sizeof(kNodes[0]));

// Normalizing first keeps the quaternion at unit length whatever length the table's axis has.
glm::quat NodeRotation(const Node& node)
{
    return glm::angleAxis(node.angle, glm::normalize(node.axis));
}

// Translate times rotate times scale: a point is scaled first, then rotated, then moved.
glm::mat4 NodeLocal(const Node& node)
{
    return glm::translate(glm::mat4(1.0f), node.position) * glm::mat4_cast(NodeRotation(node)) *
           glm::scale(glm::mat4(1.0f), node.scale);
}

// Each ancestor's local matrix is multiplied on the left, so Hand gives Root * Arm * Hand. The
// walk stops at the first parent of -1, so every chain of parents must end at a root.
glm::mat4 NodeWorld(int index)
{
    glm::mat4 m = NodeLocal(kNodes[index]);
    for (int p = kNodes[index].parent; p >= 0; p = kNodes[p].parent)
        m = NodeLocal(kNodes[p]) * m;
    return m;
}

// Composes only the rotations along the chain, multiplying on the left as NodeWorld does, and
// ignores positions and scales. The test expects the engine's world rotation to equal this
// product.
glm::quat NodeWorldRotation(int index)
{
    glm::quat q = NodeRotation(kNodes[index]);
    for (int p = kNodes[index].parent; p >= 0; p = kNodes[p].parent)
        q = NodeRotation(kNodes[p]) * q;
    return q;
}

nlohmann::ordered_json Vector(const glm::vec3& v)
{
    return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

// Node i becomes a GameObject with path ID 2i + 1 and a Transform with 2i + 2, and each refers to
// the other as "Class#pathID". For Hand (i = 2) these are GameObject#5 and Transform#6, and its
// father is Transform#4.
std::string SceneDescription()
{
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (int i = 0; i < kNodeCount; ++i)
    {
        const Node& node = kNodes[i];
        const std::string transformName = "Transform#" + std::to_string(2 * i + 2);
        nlohmann::ordered_json gameObject;
        gameObject["class"] = "GameObject";
        gameObject["pathID"] = 2 * i + 1;
        // The component list holds a single pair, whose second element names the node's own
        // transform.
        gameObject["fields"] = {{"m_Component", {{{"first", 4}, {"second", transformName}}}},
                                {"m_Layer", 0},
                                {"m_Name", node.name},
                                {"m_Tag", node.tag},
                                {"m_IsActive", node.active}};
        objects.push_back(gameObject);

        // Children are the nodes that name i as their parent, in table order; Root gets
        // Transform#4 (Arm), then Transform#8 (Leg).
        nlohmann::ordered_json children = nlohmann::ordered_json::array();
        for (int c = 0; c < kNodeCount; ++c)
        {
            if (kNodes[c].parent == i)
                children.push_back("Transform#" + std::to_string(2 * c + 2));
        }
        // The local rotation is written as quaternion components, not as the table's axis and
        // angle.
        const glm::quat q = NodeRotation(node);
        nlohmann::ordered_json transform;
        transform["class"] = "Transform";
        transform["pathID"] = 2 * i + 2;
        transform["fields"] = {
            {"m_GameObject", "GameObject#" + std::to_string(2 * i + 1)},
            {"m_LocalRotation", {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}}},
            {"m_LocalPosition", Vector(node.position)},
            {"m_LocalScale", Vector(node.scale)},
            {"m_Children", children},
            {"m_Father", node.parent < 0 ? nlohmann::ordered_json(nullptr)
                                         : nlohmann::ordered_json("Transform#" + std::to_string(2 * node.parent + 2))},
        };
        objects.push_back(transform);
    }
    nlohmann::ordered_json description;
    description["objects"] = objects;
    return description.dump(2);
}

::testing::AssertionResult Near(const Vector3f& ours, const glm::vec3& reference, float tolerance)
{
    // The tolerance is absolute for references of size up to 1 and relative above that. With 1e-4
    // and a reference of 10, the allowed error is 1e-3.
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(ours[i] - reference[i]) > tolerance * std::max(1.0f, std::fabs(reference[i])))
            return ::testing::AssertionFailure() << "component " << i << ": " << ours[i] << " vs " << reference[i];
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(SceneFile, BuilderMadeHierarchyLoadsWithTheRightWorldSpace)
{
    // Console output is captured so that the load and the consistency checks below can be required
    // to print nothing.
    ConsoleCapture::Start();
    RegisterDataBuilderClasses();

    dynamic_array<uint8_t> image;
    ASSERT_TRUE(BuildSerializedFileFromText(SceneDescription(), "scene", image));

    // mkdtemp replaces the XXXXXX in place, so folder then holds the real directory name, used for
    // the base directory and for the final rmdir.
    char folder[] = "/tmp/corvane-scene-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/level1";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);

    // The base directory is set before the manager is created; "level1" below is a name relative
    // to it.
    SetBaseDirectory(folder);
    CreatePathNamePersistentManager();
    PersistentManager& manager = GetPersistentManager();

    // Loaded as a level is: every object of the file, with a fresh instance-ID range and no file identity (so the
    // game objects can be active), then woken on the main thread.
    std::vector<int> ids;
    ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("level1", nullptr, &ids, -1, true, nullptr));
    // Objects read on the loading thread are looked up only after this integration step.
    manager.IntegrateAllThreadedObjects();
    ASSERT_EQ(size_t(2 * kNodeCount), ids.size());
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kNodeCount; ++i)
    {
        // The file's objects come back in path-ID order.
        gameObjects.push_back(dynamic_cast<GameObject*>(Object::LookupObjectByInstanceID(ids[size_t(2 * i)])));
        // Even indices hold game objects and odd ones transforms, following path IDs 2i + 1 and 2i
        // + 2.
        transforms.push_back(dynamic_cast<Transform*>(Object::LookupObjectByInstanceID(ids[size_t(2 * i + 1)])));
        ASSERT_NE(nullptr, gameObjects.back()) << kNodes[i].name;
        ASSERT_NE(nullptr, transforms.back()) << kNodes[i].name;
        EXPECT_FALSE(gameObjects.back()->IsPersistent());
    }
    for (int i = 0; i < kNodeCount; ++i)
    {
        gameObjects[size_t(i)]->CheckConsistency();
        transforms[size_t(i)]->CheckConsistency();
    }
    // On failure, the first captured line is printed.
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();

    for (int i = 0; i < kNodeCount; ++i)
    {
        SCOPED_TRACE(kNodes[i].name);
        GameObject& go = *gameObjects[size_t(i)];
        Transform& t = *transforms[size_t(i)];
        EXPECT_STREQ(kNodes[i].name, go.GetName());
        EXPECT_EQ(kNodes[i].tag, go.GetTag());
        EXPECT_EQ(&t, go.QueryTransform());
        EXPECT_EQ(&go, t.GetGameObjectPtr());
        EXPECT_EQ(kNodes[i].parent < 0 ? nullptr : transforms[size_t(kNodes[i].parent)], t.GetParent());

        const glm::mat4 world = NodeWorld(i);
        const glm::quat rotation = NodeWorldRotation(i);
        // Column 3 of the GLM matrix is the world translation.
        EXPECT_TRUE(Near(t.GetPosition(), glm::vec3(world[3]), 1e-4f));
        EXPECT_TRUE(
            CompareApproximately(t.GetRotation(), Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w), 1e-5f));
        // Undoing the world rotation leaves only scale and shear, and the diagonal of what remains
        // is the lossy scale. For Root, whose world matrix is R times 2I, this gives (2, 2, 2).
        const glm::mat3 scaleAndShear = glm::mat3_cast(glm::inverse(rotation)) * glm::mat3(world);
        EXPECT_TRUE(Near(t.GetWorldScaleLossy(),
                         glm::vec3(scaleAndShear[0][0], scaleAndShear[1][1], scaleAndShear[2][2]), 1e-4f));
        // GLM indexes column first and row second, while the engine's Get takes row first, so both
        // name the same element.
        const Matrix4x4f matrix = t.GetLocalToWorldMatrix();
        for (int c = 0; c < 4; ++c)
        {
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(world[c][r], matrix.Get(r, c), 1e-4f * std::max(1.0f, std::fabs(world[c][r])));
        }
    }

    // Activation follows the hierarchy: the leg is off, so is its foot.
    EXPECT_TRUE(gameObjects[2]->IsActive());
    EXPECT_FALSE(gameObjects[3]->IsActive());
    EXPECT_FALSE(gameObjects[4]->IsActive());
    // Find takes a path of names from the root and returns the transform, not the game object.
    EXPECT_EQ(transforms[2], GameObject::Find("/Root/Arm/Hand"));
    // Find does not reach the foot under the inactive leg, while FindByPath from Root's transform,
    // below, does.
    EXPECT_EQ(nullptr, GameObject::Find("Root/Leg/Foot"));
    EXPECT_EQ(transforms[4], transforms[0]->FindByPath("Leg/Foot"));
    EXPECT_EQ(transforms[5], GameObject::Find("Camera"));

    // Teardown runs in reverse order of setup; the file is removed first because rmdir needs an
    // empty directory.
    DestroyEveryLiveObject();
    CleanupPersistentManager();
    ClearBaseDirectory();
    std::remove(path.c_str());
    rmdir(folder);
    ConsoleCapture::Stop();
}
