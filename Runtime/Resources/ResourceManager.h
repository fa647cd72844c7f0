// The resource table: a global game manager (class 147, context slot 12) read from "mainData" that maps the paths
// of the game's resource assets to object references, and lists for some of those assets the other assets that
// must be loaded with them. Scripts load resources by path through it. Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct ResourceManager_Dependency
{
    DECLARE_TRANSFER(ResourceManager_Dependency)

    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Paths as stored, ordered byte-wise; entries with equal paths keep the order they were inserted in.
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> range;
    typedef std::vector<ResourceManager_Dependency> DependencyContainer;

    explicit ResourceManager(MemoryLabel label, CreationMode mode = kCreateDefault) : GlobalGameManager(label, mode) {}
    ~ResourceManager() override {}

    bool IsLeafForReferenceScan() const override { return true; }

    // The entries whose stored path equals the request with its ASCII letters lower-cased, in insertion order. So
    // only lower-case stored paths can ever be found.
    range GetPathRange(const std::string& path) const;
    // Every entry, in path order.
    range GetAll() const;

    // Makes sure every asset the dependency table lists for the object, directly or through other listed assets,
    // is loaded. Each object is visited once, so cycles end.
    void PreloadDependencies(int instanceID);

    // What the script loaders build on: the objects of the entries stored under the path (Resources.Load) or under
    // the folder (Resources.LoadAll; an empty folder takes every entry), in table order. Each candidate's
    // dependencies are loaded before it is taken; entries whose object cannot be had are left out. With a class ID
    // other than -1 only objects of that class or a class derived from it are kept (the loaders' own type filter,
    // with its component fallback for game objects, runs on top of this).
    void LoadResources(const std::string& path, int classID, std::vector<Object*>& output);
    void LoadAllResourcesInFolder(const std::string& folder, int classID, std::vector<Object*>& output);

    // Adds one entry after any entries with the same path (for code that builds a table, and tests).
    void AddResource(const std::string& path, PPtr<Object> object);
    // Replaces the dependency table and sorts it by object instance ID.
    void SetDependentAssets(const DependencyContainer& dependencies);
    const DependencyContainer& GetDependentAssets() const { return m_DependentAssets; }
    const Container& GetContainer() const { return m_Container; }

private:
    void SortDependentAssets();
    void PreloadDependenciesVisit(int instanceID, std::set<int>& visited);
    void TakeCandidate(const PPtr<Object>& reference, int classID, std::vector<Object*>& output);

    Container m_Container;
    DependencyContainer m_DependentAssets;
};

// The resource manager of the manager context, or null before the global managers are loaded.
ResourceManager* GetResourceManager();
