// The resource table: lookups by path and by folder, dependency preloading, and its serialized form.
#include <gtest/gtest.h>

#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Fixture giving each test a fresh ResourceManager and a test file "assets" holding four objects
// named a to d under path IDs 1 to 4, which the helpers below address by path ID.
class ResourceManagerTest : public PersistenceTest
{
protected:
    // Registers ResourceManager on top of the base fixture's classes; SetUp creates one with
    // NewObjectFromCode.
    void RegisterMoreClasses() override { ResourceManager::RegisterClass(); }

    void SetUp() override
    {
        PersistenceTest::SetUp();
        // "assets": 1 a, 2 b, 3 c, 4 d (loaded on demand).
        ASSERT_TRUE(WriteTestFile(Path("assets"), {{1, "a", 1}, {2, "b", 2}, {3, "c", 3}, {4, "d", 4}}));
        m_Manager = NewObjectFromCode<ResourceManager>();
    }

    // Maps a path ID in "assets" to its instance ID through the persistent manager; Ref wraps that
    // ID in a reference without loading the object, so Loaded can show whether a call pulled it
    // into memory.
    int ID(int pathID) { return GetPersistentManager().GetInstanceIDFromPathAndFileID("assets", pathID); }
    PPtr<Object> Ref(int pathID) { return PPtr<Object>::FromInstanceID(ID(pathID)); }
    // Only looks up objects already in memory, so asking does not load anything itself.
    bool Loaded(int pathID) { return Object::LookupObjectByInstanceID(ID(pathID)) != nullptr; }

    // Keeps result order, so each expectation checks both which objects were found and their
    // order.
    std::vector<std::string> Names(const std::vector<Object*>& objects)
    {
        std::vector<std::string> names;
        for (Object* object : objects)
            names.push_back(object->GetName());
        return names;
    }

    ResourceManager* m_Manager = nullptr;
};
} // namespace

TEST_F(ResourceManagerTest, PathLookupsLowerTheRequestOnly)
{
    m_Manager->AddResource("sounds/shot", Ref(2));
    // A second entry under the same path is kept beside the first rather than replacing it;
    // lookups return b, then a.
    m_Manager->AddResource("sounds/shot", Ref(1));
    m_Manager->AddResource("Prefabs/Boss", Ref(3));
    const struct
    {
        const char* request;
        std::vector<std::string> names;
    } cases[] = {
        {"sounds/shot", {"b", "a"}}, // equal paths keep their insertion order
        {"Sounds/SHOT", {"b", "a"}},
        {"Prefabs/Boss", {}}, // a stored path with capitals is never found
        {"prefabs/boss", {}},
        {"sounds", {}},
    };
    // Requests are lowered before the search, so "Sounds/SHOT" matches "sounds/shot". Stored paths
    // are not lowered, so "Prefabs/Boss" matches no request, not even itself, and "sounds" alone
    // matches nothing because a path lookup needs the whole path.
    for (const auto& c : cases)
    {
        std::vector<Object*> found;
        // With -1 as the class ID, every object under the path is returned in these cases.
        m_Manager->LoadResources(c.request, -1, found);
        EXPECT_EQ(c.names, Names(found)) << c.request;
    }
    ResourceManager::range all = m_Manager->GetAll();
    // 'P' (0x50) sorts before 's' (0x73), so the capitalised path comes first in the table.
    EXPECT_EQ("Prefabs/Boss", all.first->first); // byte order: capitals first
}

TEST_F(ResourceManagerTest, FolderListingKeepsTheFolderAndWhatLiesBelowIt)
{
    m_Manager->AddResource("prefabs/enemies/boss", Ref(1));
    m_Manager->AddResource("prefabs/enemies", Ref(2));
    m_Manager->AddResource("prefabs/enemiesextra/a", Ref(3));
    m_Manager->AddResource("ui/button", Ref(4));
    const struct
    {
        const char* folder;
        std::vector<std::string> names;
    } cases[] = {
        {"Prefabs/Enemies", {"b", "a"}},
        {"prefabs/enemies/", {"a"}},
        {"", {"b", "a", "c", "d"}},
        {"ui", {"d"}},
        {"u", {}},
    };
    // Folders match whole path segments in key order. "prefabs/enemies" sorts before
    // "prefabs/enemies/boss" ('/' ends the shorter key), so b comes before a.
    // "prefabs/enemiesextra/a" is excluded, a trailing slash drops the folder's own entry, ""
    // lists all four entries, and "u" is not a prefix of a full segment of "ui", so it finds
    // nothing.
    for (const auto& c : cases)
    {
        std::vector<Object*> found;
        m_Manager->LoadAllResourcesInFolder(c.folder, -1, found);
        EXPECT_EQ(c.names, Names(found)) << c.folder;
    }
}

TEST_F(ResourceManagerTest, CandidatesAreFilteredByClass)
{
    Object* other = NewObjectFromCode<ResourceManager>();
    // An object of another class under the same path as asset 1.
    m_Manager->AddResource("mixed", PPtr<Object>::FromInstanceID(other->GetInstanceID()));
    m_Manager->AddResource("mixed", Ref(1));
    std::vector<Object*> found;
    m_Manager->LoadResources("mixed", ClassID(PersistTestAsset), found);
    EXPECT_EQ((std::vector<std::string>{"a"}), Names(found));
    found.clear();
    // Filtering by the base class Object admits both candidates.
    m_Manager->LoadResources("mixed", ClassID(Object), found);
    EXPECT_EQ(2u, found.size());
}

TEST_F(ResourceManagerTest, DependenciesLoadOnceAndCyclesEnd)
{
    // Records form a cycle (1 needs 2, 2 needs 3 and 1, 3 needs 2). Loading 1 must pull in 2 and
    // 3, and each must be awakened exactly once even though the walk meets 2 twice. Object 4 has
    // no record and must stay unloaded.
    ResourceManager::DependencyContainer dependencies(3);
    dependencies[0].m_Object = Ref(1);
    dependencies[0].m_Dependencies = {Ref(2)};
    dependencies[1].m_Object = Ref(2);
    dependencies[1].m_Dependencies = {Ref(3), Ref(1)};
    dependencies[2].m_Object = Ref(3);
    dependencies[2].m_Dependencies = {Ref(2)};
    m_Manager->SetDependentAssets(dependencies);
    m_Manager->AddResource("root", Ref(1));

    EXPECT_FALSE(Loaded(2));
    std::vector<Object*> found;
    m_Manager->LoadResources("root", -1, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_TRUE(Loaded(2));
    EXPECT_TRUE(Loaded(3));
    EXPECT_FALSE(Loaded(4));
    for (int pathID : {1, 2, 3})
        EXPECT_EQ(1u, static_cast<PersistTestAsset*>(InstanceIDToObject(ID(pathID)))->awakeModes.size()) << pathID;

    // An object without a record preloads nothing.
    m_Manager->PreloadDependencies(ID(4));
    EXPECT_FALSE(Loaded(4));
}

TEST_F(ResourceManagerTest, SerializedFormKeepsEqualPathsInOrderAndSortsDependencies)
{
    // Two entries under "b" are added with "a" between them. After the round trip, "a" sorts first
    // and the two "b" entries keep their insertion order (3, then 1).
    m_Manager->AddResource("b", Ref(3));
    m_Manager->AddResource("a", Ref(2));
    m_Manager->AddResource("b", Ref(1));
    ResourceManager::DependencyContainer dependencies(2);
    dependencies[0].m_Object = Ref(4); // named after 1-3: the highest ID
    dependencies[0].m_Dependencies = {Ref(1)};
    dependencies[1].m_Object = Ref(2);
    dependencies[1].m_Dependencies = {Ref(3), Ref(1)};
    m_Manager->SetDependentAssets(dependencies);

    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(*m_Manager, &buffer);
    ResourceManager* copy = NewObjectFromCode<ResourceManager>();
    ReadObjectFromVector(copy, buffer);

    std::vector<std::pair<std::string, int>> entries;
    for (const auto& entry : copy->GetContainer())
        entries.emplace_back(entry.first, entry.second.GetInstanceID());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"a", ID(2)}, {"b", ID(3)}, {"b", ID(1)}}), entries);
    ASSERT_EQ(2u, copy->GetDependentAssets().size());
    // Records come back ordered by the instance ID of their object: 2 before 4, whatever order
    // they were set in.
    EXPECT_EQ(ID(2), copy->GetDependentAssets()[0].m_Object.GetInstanceID());
    EXPECT_EQ(ID(4), copy->GetDependentAssets()[1].m_Object.GetInstanceID());
    // The dependency list inside a record is not sorted: {3, 1} still has 1 at index 1.
    EXPECT_EQ(ID(1), copy->GetDependentAssets()[0].m_Dependencies[1].GetInstanceID());

    TypeTree tree;
    GenerateTypeTree(*copy, tree);
    // The type tree has exactly the two fields m_Container and m_DependentAssets. Each container
    // element is a pair whose second child is a PPtr<Object>, and each dependency element has its
    // own record type.
    ASSERT_EQ(2u, tree.m_Children.size());
    EXPECT_EQ("map", tree.m_Children[0]->m_Type);
    EXPECT_EQ("m_Container", tree.m_Children[0]->m_Name);
    const TypeTree* pair = FindTypeTreeNode(tree, "m_Container.Array.data");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ("pair", pair->m_Type);
    EXPECT_EQ("PPtr<Object>", pair->m_Children[1]->m_Type);
    const TypeTree* record = FindTypeTreeNode(tree, "m_DependentAssets.Array.data");
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("ResourceManager_Dependency", record->m_Type);
}
