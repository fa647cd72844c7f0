// Instantiate against a hierarchy made by the data builder and loaded as a level: the clone's dump is the source's
// dump (references inside the hierarchy land on the clones, the rest stay), names get "(Clone)", a child's component
// clones only its subtree as a root, placement happens before the first awake, hide flags are cleared, assets clone
// on their own, and a clone that cannot be produced leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GameObjects/CloneObject.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/FakeScriptingHost.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Testing/StandInClass.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace clonetest
{
// Class IDs free in the engine's table.
enum
{
    CLASS_PlacementRecorder = 211,
    CLASS_Unproducible = 212,
};

// Stands in for the script component: references inside and outside a hierarchy, and a plain value.
class MonoBehaviour : public Component
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit MonoBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    PPtr<Object> m_Target;
    PPtr<GameObject> m_Partner;
    PPtr<Object> m_Asset;
    std::vector<PPtr<Transform>> m_Waypoints;
    float m_Speed = 0;
};
IMPLEMENT_STAND_IN_CLASS(MonoBehaviour, TRANSFER(m_Target); TRANSFER(m_Partner); TRANSFER(m_Asset);
                         TRANSFER(m_Waypoints); TRANSFER(m_Speed);)

// Stands in for a material: an asset with its own name and a few values.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit Material(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}

    float m_Shininess = 0;
    int32_t m_RenderQueue = 0;
    std::vector<float> m_Floats;
    std::string m_Keywords;
};
IMPLEMENT_STAND_IN_CLASS(Material, TRANSFER(m_Shininess); TRANSFER(m_RenderQueue); TRANSFER(m_Floats);
                         TRANSFER(m_Keywords);)

// Records where its game object stands, and its hide flags, whenever it is woken.
struct Placement
{
    int instanceID;
    Vector3f position;
    Quaternionf rotation;
};
std::vector<Placement>& Placements()
{
    static std::vector<Placement> placements;
    return placements;
}

class PlacementRecorder : public Component
{
    REGISTER_DERIVED_CLASS(PlacementRecorder, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit PlacementRecorder(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    void AwakeAfterLoad(AwakeMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        if (transform != nullptr)
            Placements().push_back(Placement{GetInstanceID(), transform->GetPosition(), transform->GetRotation()});
    }

    int32_t m_Marker = 0;
};
IMPLEMENT_STAND_IN_CLASS(PlacementRecorder, TRANSFER(m_Marker);)

// A component class registered without a factory: its objects exist (made here directly) but cannot be produced.
class Unproducible : public Component
{
    REGISTER_DERIVED_CLASS(Unproducible, Component)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit Unproducible(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    static Unproducible* Make()
    {
        Unproducible* made = NewWithObjectLabel<Unproducible>(kMemBaseObjectId, kMemBaseObjectId, kCreateDefault);
        Object::AllocateAndAssignInstanceID(made);
        return made;
    }
};
IMPLEMENT_STAND_IN_CLASS(Unproducible, )
} // namespace clonetest

using namespace clonetest;

namespace
{
// Path IDs of the level file.
enum
{
    kEnemy = 1,
    kEnemyTransform = 2,
    kEnemyScript = 3,
    kEnemyRecorder = 4,
    kGun = 5,
    kGunTransform = 6,
    kGunScript = 7,
    kMuzzle = 8,
    kMuzzleTransform = 9,
    kPlayer = 20,
    kPlayerTransform = 21,
    kSteel = 30,
};

// Enemy (script, recorder) > Gun (script) > Muzzle; Player and the Steel material stand outside the hierarchy.
const char* const kLevelDescription = R"({"objects": [
  {"class": "GameObject", "pathID": 1, "fields": {"m_IsActive": true, "m_Name": "Enemy", "m_Layer": 3, "m_Tag": 5,
    "m_Component": [{"first": 4, "second": "Transform#2"}, {"first": 114, "second": "MonoBehaviour#3"},
                    {"first": 211, "second": "PlacementRecorder#4"}]}},
  {"class": "Transform", "pathID": 2, "fields": {"m_GameObject": "GameObject#1",
    "m_LocalPosition": {"x": 1, "y": 2, "z": 3}, "m_LocalRotation": {"x": 0, "y": 0.6, "z": 0, "w": 0.8},
    "m_LocalScale": {"x": 2, "y": 2, "z": 2}, "m_Children": ["Transform#6"]}},
  {"class": "MonoBehaviour", "pathID": 3, "fields": {"m_GameObject": "GameObject#1", "m_Target": "Transform#6",
    "m_Partner": "GameObject#20", "m_Asset": "Material#30", "m_Waypoints": ["Transform#9", "Transform#21"],
    "m_Speed": 3.5}},
  {"class": "PlacementRecorder", "pathID": 4, "fields": {"m_GameObject": "GameObject#1", "m_Marker": 7}},
  {"class": "GameObject", "pathID": 5, "fields": {"m_IsActive": true, "m_Name": "Gun",
    "m_Component": [{"first": 4, "second": "Transform#6"}, {"first": 114, "second": "MonoBehaviour#7"}]}},
  {"class": "Transform", "pathID": 6, "fields": {"m_GameObject": "GameObject#5",
    "m_LocalPosition": {"x": 0, "y": 1, "z": 0}, "m_Children": ["Transform#9"], "m_Father": "Transform#2"}},
  {"class": "MonoBehaviour", "pathID": 7, "fields": {"m_GameObject": "GameObject#5", "m_Target": "MonoBehaviour#3",
    "m_Partner": "GameObject#1", "m_Asset": "Material#30", "m_Waypoints": ["Transform#9"], "m_Speed": 1}},
  {"class": "GameObject", "pathID": 8, "fields": {"m_IsActive": true, "m_Name": "Muzzle",
    "m_Component": [{"first": 4, "second": "Transform#9"}]}},
  {"class": "Transform", "pathID": 9, "fields": {"m_GameObject": "GameObject#8",
    "m_LocalPosition": {"x": 0, "y": 0, "z": 0.5}, "m_Father": "Transform#6"}},
  {"class": "GameObject", "pathID": 20, "fields": {"m_IsActive": true, "m_Name": "Player",
    "m_Component": [{"first": 4, "second": "Transform#21"}]}},
  {"class": "Transform", "pathID": 21, "fields": {"m_GameObject": "GameObject#20"}},
  {"class": "Material", "pathID": 30, "fields": {"m_Name": "Steel", "m_Shininess": 0.75, "m_RenderQueue": 2450,
    "m_Floats": [1, 0.5, -2], "m_Keywords": "_METALLIC _NORMALMAP"}}
]})";

// A game object, its components in order, then each child's hierarchy: the order in which a hierarchy and its
// clone correspond object for object.
void Flatten(GameObject& gameObject, std::vector<Object*>& out)
{
    out.push_back(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        out.push_back(gameObject.GetComponentPtrAtIndex(i));
    Transform* transform = gameObject.QueryTransform();
    for (uint32_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        Flatten(transform->GetChild(i)->GetGameObject(), out);
}

int LiveObjectCount()
{
    return Object::FindObjectsOfDerivedClass(ClassID(Object), nullptr, false);
}

class InstantiateTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The stand-ins register before the builder initialises the registry, as areas do in the player. The
        // unproducible class is entered without a factory, like the classes of the table that are not built.
        MonoBehaviour::RegisterClass();
        Material::RegisterClass();
        PlacementRecorder::RegisterClass();
        Object::RegisterClass(ClassID(Unproducible), ClassID(Component), "Unproducible", int(sizeof(Unproducible)),
                              nullptr, false);
        RegisterDataBuilderClasses();
    }

    void SetUp() override
    {
        ConsoleCapture::Start();
        Placements().clear();
        m_Script = m_Host->AddScript("EnemyAI", m_Host->AddClass("EnemyAI", m_Host->behaviourClass));

        dynamic_array<uint8_t> image;
        ASSERT_TRUE(BuildSerializedFileFromText(kLevelDescription, "level", image)) << ConsoleCapture::First();
        ASSERT_NE(nullptr, mkdtemp(m_Folder));
        m_Path = std::string(m_Folder) + "/level1";
        FILE* file = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(image.data(), 1, image.size(), file);
        std::fclose(file);

        SetBaseDirectory(m_Folder);
        CreatePathNamePersistentManager();
        // Loaded as a level: fresh instance IDs without file identity, woken on the main thread.
        std::vector<int> ids;
        ASSERT_EQ(0, GetPersistentManager().LoadFileCompletelyThreaded("level1", nullptr, &ids, -1, true, nullptr));
        GetPersistentManager().IntegrateAllThreadedObjects();
        const int32_t pathIDs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 30};
        ASSERT_EQ(std::size(pathIDs), ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            Object* object = Object::LookupObjectByInstanceID(ids[i]);
            ASSERT_NE(nullptr, object) << pathIDs[i];
            m_ByPathID[pathIDs[i]] = object;
            m_PathIDOf[object] = pathIDs[i];
        }
        m_Host->behaviourScripts[Get(kEnemyScript)->GetInstanceID()] = m_Script;
        m_Host->behaviourScripts[Get(kGunScript)->GetInstanceID()] = m_Script;
        ASSERT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();
        Placements().clear();
    }

    void TearDown() override
    {
        DestroyEveryLiveObject();
        CleanupPersistentManager();
        ClearBaseDirectory();
        std::remove(m_Path.c_str());
        rmdir(m_Folder);
        ConsoleCapture::Stop();
    }

    Object* Get(int pathID) { return m_ByPathID[pathID]; }
    template <class T> T* Get(int pathID) { return dynamic_cast<T*>(m_ByPathID[pathID]); }

    // The objects dumped as the builder prints a file holding them under the given path IDs; references to the
    // level's other objects are written as references into another file, under their level path IDs.
    OrderedJSON Dump(const std::vector<std::pair<Object*, int32_t>>& objects, const std::vector<Object*>& sources)
    {
        SerializedFileWriter writer;
        const int level = writer.AddExternal(FileIdentifier{"level1", 0, {{0, 0, 0, 0}}});
        for (const auto& [pathID, object] : m_ByPathID)
        {
            if (std::find(sources.begin(), sources.end(), object) == sources.end())
            {
                EXPECT_TRUE(writer.AddExternalObject(object->GetInstanceID(), level, pathID));
            }
        }
        for (const auto& [object, pathID] : objects)
            EXPECT_TRUE(writer.AddObject(*object, pathID));
        dynamic_array<uint8_t> image;
        EXPECT_TRUE(writer.WriteToMemory(image)) << ConsoleCapture::First();
        OrderedJSON dumped;
        EXPECT_TRUE(DumpSerializedFileImage(image.data(), image.size(), "dump", dumped)) << ConsoleCapture::First();
        return dumped;
    }

    // A copy of `source` dumped under the source's path IDs. Its dump matches the source's only if every reference
    // inside the copied objects was moved to the copies: the file cannot name a source object, which is neither in
    // it nor declared in the other file.
    OrderedJSON DumpAs(Object& copy, Object& source)
    {
        std::vector<Object*> objects{&copy};
        std::vector<Object*> sources{&source};
        if (copy.IsDerivedFrom(ClassID(GameObject)) && source.IsDerivedFrom(ClassID(GameObject)))
        {
            objects.clear();
            sources.clear();
            Flatten(static_cast<GameObject&>(copy), objects);
            Flatten(static_cast<GameObject&>(source), sources);
        }
        EXPECT_EQ(sources.size(), objects.size());
        std::vector<std::pair<Object*, int32_t>> entries;
        for (size_t i = 0; i < std::min(objects.size(), sources.size()); ++i)
            entries.emplace_back(objects[i], m_PathIDOf[sources[i]]);
        return Dump(entries, sources);
    }

    static nlohmann::json Plain(const OrderedJSON& value) { return nlohmann::json::parse(value.dump()); }
    static void Rename(nlohmann::json& dump, int pathID, const std::string& name)
    {
        for (nlohmann::json& object : dump["objects"])
        {
            if (object["pathID"] == pathID)
                object["fields"]["m_Name"] = name;
        }
    }

    ScopedFakeScriptingHost m_Host;
    FakeScriptingHost::Script* m_Script = nullptr;
    char m_Folder[32] = "/tmp/corvane-clone-XXXXXX";
    std::string m_Path;
    std::map<int, Object*> m_ByPathID;
    std::map<Object*, int> m_PathIDOf;
};
} // namespace

TEST_F(InstantiateTest, HierarchyCloneDumpsAsTheSourceWithInnerReferencesOnTheClones)
{
    GameObject* enemy = Get<GameObject>(kEnemy);
    const nlohmann::json sourceDump = Plain(DumpAs(*enemy, *enemy));
    const int before = LiveObjectCount();

    GameObject* clone = dynamic_cast<GameObject*>(InstantiateObject(enemy));
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();
    EXPECT_EQ(before + 9, LiveObjectCount());
    EXPECT_STREQ("Enemy(Clone)", clone->GetName());
    EXPECT_EQ(nullptr, clone->QueryTransform()->GetParent());

    nlohmann::json expected = sourceDump;
    Rename(expected, kEnemy, "Enemy(Clone)");
    EXPECT_EQ(expected, Plain(DumpAs(*clone, *enemy)));
    // The source is untouched.
    EXPECT_EQ(sourceDump, Plain(DumpAs(*enemy, *enemy)));

    // The same, by instance ID: inner references moved, outer ones kept.
    std::vector<Object*> clones;
    Flatten(*clone, clones);
    ASSERT_EQ(9u, clones.size());
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(clones[2]);
    MonoBehaviour* gunScript = dynamic_cast<MonoBehaviour*>(clones[6]);
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, gunScript);
    EXPECT_EQ(clones[5], script->m_Target.Dereference());     // Gun's transform, cloned
    EXPECT_EQ(Get(kPlayer), script->m_Partner.Dereference()); // outside: kept
    EXPECT_EQ(Get(kSteel), script->m_Asset.Dereference());    // an asset: kept
    ASSERT_EQ(2u, script->m_Waypoints.size());
    EXPECT_EQ(clones[8], script->m_Waypoints[0].Dereference());             // Muzzle's transform, cloned
    EXPECT_EQ(Get(kPlayerTransform), script->m_Waypoints[1].Dereference()); // outside: kept
    EXPECT_EQ(script, gunScript->m_Target.Dereference());
    EXPECT_EQ(clone, gunScript->m_Partner.Dereference());
    EXPECT_FLOAT_EQ(3.5f, script->m_Speed);

    // Each script component was given its source's script.
    EXPECT_EQ(m_Script, m_Host->behaviourScripts[script->GetInstanceID()]);
    EXPECT_EQ(m_Script, m_Host->behaviourScripts[gunScript->GetInstanceID()]);
    // Awake and in the scene.
    EXPECT_TRUE(clone->IsActive());
    Transform* muzzle = GameObject::Find("Enemy(Clone)/Gun/Muzzle");
    ASSERT_NE(nullptr, muzzle);
    EXPECT_EQ(clones[8], muzzle);
}

TEST_F(InstantiateTest, CloneOfACloneGetsTheSuffixAgain)
{
    Object* first = InstantiateObject(Get(kEnemy));
    ASSERT_NE(nullptr, first);
    Object* second = InstantiateObject(first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("Enemy(Clone)", first->GetName());
    EXPECT_STREQ("Enemy(Clone)(Clone)", second->GetName());
    EXPECT_STREQ("Enemy", Get(kEnemy)->GetName());
    // Children keep their names.
    EXPECT_STREQ("Gun", static_cast<GameObject*>(second)->QueryTransform()->GetChild(0)->GetName());
}

TEST_F(InstantiateTest, ChildComponentClonesOnlyItsSubtreeAsARoot)
{
    MonoBehaviour* gunScript = Get<MonoBehaviour>(kGunScript);
    const int before = LiveObjectCount();

    MonoBehaviour* clone = dynamic_cast<MonoBehaviour*>(InstantiateObject(gunScript));
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(gunScript, clone);
    // Gun, its transform and script, Muzzle and its transform.
    EXPECT_EQ(before + 5, LiveObjectCount());
    GameObject& gun = clone->GetGameObject();
    EXPECT_STREQ("Gun(Clone)", gun.GetName());
    EXPECT_STREQ("Gun", gunScript->GetName());
    Transform* transform = gun.QueryTransform();
    EXPECT_EQ(nullptr, transform->GetParent());
    ASSERT_EQ(1u, transform->GetChildrenCount());
    EXPECT_STREQ("Muzzle", transform->GetChild(0)->GetName());
    EXPECT_NE(Get(kMuzzleTransform), transform->GetChild(0));
    EXPECT_EQ(transform, transform->GetChild(0)->GetParent());
    // The source subtree stays under Enemy.
    EXPECT_EQ(Get(kEnemyTransform), Get<Transform>(kGunTransform)->GetParent());

    // Enemy is outside this copy now: references to it stay; Muzzle is inside.
    EXPECT_EQ(Get(kEnemyScript), clone->m_Target.Dereference());
    EXPECT_EQ(Get(kEnemy), clone->m_Partner.Dereference());
    ASSERT_EQ(1u, clone->m_Waypoints.size());
    EXPECT_EQ(transform->GetChild(0), clone->m_Waypoints[0].Dereference());

    GameObject* sourceGun = Get<GameObject>(kGun);
    nlohmann::json expected = Plain(DumpAs(*sourceGun, *sourceGun));
    Rename(expected, kGun, "Gun(Clone)");
    // The source gun's parent is Enemy's transform, the copy's is none.
    for (nlohmann::json& object : expected["objects"])
    {
        if (object["pathID"] == kGunTransform)
            object["fields"]["m_Father"] = nullptr;
    }
    EXPECT_EQ(expected, Plain(DumpAs(gun, *sourceGun)));
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();
}

TEST_F(InstantiateTest, PlacementIsInPlaceBeforeTheFirstAwake)
{
    const Vector3f position(10, -4, 2.5f);
    const Quaternionf rotation = NormalizeSafe(Quaternionf(0.2f, 0.7f, -0.1f, 0.6f));

    TempRemapTable table;
    Object* clone = InstantiateObjectAt(Get(kEnemy), position, rotation, table);
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("Enemy(Clone)", clone->GetName());
    EXPECT_TRUE(Placements().empty()) << "woken before the caller asked";
    EXPECT_EQ(9u, table.size());
    AwakeClonedObjects(table);

    ASSERT_EQ(1u, Placements().size());
    const Placement& placement = Placements()[0];
    EXPECT_EQ(static_cast<GameObject*>(clone)->QueryComponent<PlacementRecorder>()->GetInstanceID(),
              placement.instanceID);
    EXPECT_TRUE(CompareApproximately(position, placement.position, 1e-5f));
    EXPECT_TRUE(CompareApproximately(rotation, placement.rotation, 1e-5f));

    // The one-call form wakes too, with the children carried along.
    Placements().clear();
    GameObject* second = dynamic_cast<GameObject*>(InstantiateObjectAtWithAwake(Get(kEnemy), position, rotation));
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(1u, Placements().size());
    EXPECT_TRUE(CompareApproximately(position, Placements()[0].position, 1e-5f));
    Transform* gun = second->QueryTransform()->GetChild(0);
    EXPECT_TRUE(
        CompareApproximately(position + RotateVectorByQuat(rotation, Vector3f(0, 2, 0)), gun->GetPosition(), 1e-4f));
    // The source has not moved.
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 2, 3), Get<Transform>(kEnemyTransform)->GetPosition(), 1e-6f));
}

TEST_F(InstantiateTest, ClonesHaveNoHideFlags)
{
    GameObject* enemy = Get<GameObject>(kEnemy);
    enemy->SetHideFlags(5);
    Get(kGun)->SetHideFlags(1);
    Get(kSteel)->SetHideFlags(2);
    for (Object* source : {static_cast<Object*>(enemy), Get(kSteel)})
    {
        Object* clone = InstantiateObject(source);
        ASSERT_NE(nullptr, clone);
        std::vector<Object*> clones{clone};
        if (GameObject* gameObject = dynamic_cast<GameObject*>(clone))
        {
            clones.clear();
            Flatten(*gameObject, clones);
        }
        for (Object* object : clones)
            EXPECT_EQ(0, object->GetHideFlags()) << object->GetClassName() << " " << object->GetName();
    }
    EXPECT_EQ(5, enemy->GetHideFlags());
    EXPECT_EQ(5, Get(kEnemyScript)->GetHideFlags());
    EXPECT_EQ(2, Get(kSteel)->GetHideFlags());
}

TEST_F(InstantiateTest, AssetCloneHasTheSourceValuesUnderItsOwnName)
{
    Material* steel = Get<Material>(kSteel);
    const int before = LiveObjectCount();
    Material* clone = dynamic_cast<Material*>(InstantiateObject(steel));
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(steel, clone);
    EXPECT_EQ(before + 1, LiveObjectCount());
    EXPECT_STREQ("Steel(Clone)", clone->GetName());
    EXPECT_STREQ("Steel", steel->GetName());

    nlohmann::json expected = Plain(DumpAs(*steel, *steel));
    Rename(expected, kSteel, "Steel(Clone)");
    EXPECT_EQ(expected, Plain(DumpAs(*clone, *steel)));
    EXPECT_EQ((std::vector<float>{1, 0.5f, -2}), clone->m_Floats);

    // Placing an asset places nothing.
    Object* placed = InstantiateObjectAtWithAwake(steel, Vector3f(1, 1, 1), Quaternionf::identity);
    ASSERT_NE(nullptr, placed);
    EXPECT_STREQ("Steel(Clone)", placed->GetName());
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();
}

namespace
{
void DestroyTheBehaviour(Component& behaviour, void*)
{
    DestroySingleObject(&behaviour);
}
} // namespace

TEST_F(InstantiateTest, CloneThatCannotBeProducedLeavesNothingBehind)
{
    // A component of a class without factory deep in the hierarchy; one on its own; a script whose code destroys
    // its new component.
    GameObject* muzzle = Get<GameObject>(kMuzzle);
    Unproducible* inHierarchy = Unproducible::Make();
    muzzle->AttachComponent(*inHierarchy);
    Unproducible* alone = Unproducible::Make();

    struct Case
    {
        const char* what;
        Object* source;
        bool scriptDestroysItself;
        const char* failedClass;
    };
    const Case cases[] = {
        {"class without factory inside the hierarchy", Get(kEnemy), false, "Unproducible"},
        {"class without factory, on its own", alone, false, "Unproducible"},
        {"script destroys its clone", Get(kGunScript), true, "MonoBehaviour"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.scriptDestroysItself)
        {
            muzzle->RemoveComponentAtIndex(muzzle->GetComponentIndex(inHierarchy));
            m_Host->onSetScript = &DestroyTheBehaviour;
        }
        ConsoleCapture::Clear();
        const int before = LiveObjectCount();
        const std::string name = c.source->GetName();

        EXPECT_EQ(nullptr, InstantiateObject(c.source));
        EXPECT_EQ(before, LiveObjectCount());
        EXPECT_EQ(nullptr, GameObject::Find((name + "(Clone)").c_str()));
        ASSERT_EQ(1u, ConsoleCapture::Lines().size()) << ConsoleCapture::Joined();
        EXPECT_TRUE(ConsoleCapture::Contains("Instantiate failed: '" + name + "' (" + c.source->GetClassName() +
                                             ") could not be cloned, because an object of class '" + c.failedClass +
                                             "' could not be produced."))
            << ConsoleCapture::First();

        TempRemapTable table;
        EXPECT_EQ(nullptr, InstantiateObjectAt(c.source, Vector3f(1, 2, 3), Quaternionf::identity, table));
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(before, LiveObjectCount());
    }
    m_Host->onSetScript = nullptr;

    // Once the class can be left out, the same hierarchy clones again.
    EXPECT_NE(nullptr, InstantiateObject(Get(kEnemy)));
}

TEST_F(InstantiateTest, NullSourceGivesNullQuietly)
{
    TempRemapTable table;
    EXPECT_EQ(nullptr, InstantiateObject(nullptr));
    EXPECT_EQ(nullptr, InstantiateObjectAtWithAwake(nullptr, Vector3f(0, 0, 0), Quaternionf::identity));
    EXPECT_EQ(nullptr, InstantiateObjectAt(nullptr, Vector3f(0, 0, 0), Quaternionf::identity, table));
    EXPECT_EQ(nullptr, CloneObjectImpl(nullptr, table));
    EXPECT_TRUE(ConsoleCapture::Lines().empty()) << ConsoleCapture::First();
}

TEST(TempRemapTable, SortedTableMapsSourcesToClonesAndLeavesOtherIDs)
{
    TempRemapTable table;
    const int pairs[][2] = {{40, -7}, {-12, -9}, {8, -11}, {2, -13}, {-30, -15}};
    for (const auto& pair : pairs)
        table.Add(pair[0], pair[1]);
    table.Sort();
    ASSERT_EQ(5u, table.size());
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table.begin()[i - 1].source, table.begin()[i].source);

    RemapFunctorTempRemapTable functor(table);
    for (const auto& pair : pairs)
        EXPECT_EQ(pair[1], functor.GenerateInstanceID(pair[0], kMetaNone));
    for (int other : {0, 1, 41, -31, -7, -9})
        EXPECT_EQ(other, functor.GenerateInstanceID(other, kMetaStrongReference));
    EXPECT_EQ(0, table.FindClone(3));
    EXPECT_EQ(table.end(), table.Find(-13));
}
