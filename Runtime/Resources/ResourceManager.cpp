// The resource table: lookups by path and folder, dependency preloading and serialization.
#include "Runtime/Resources/ResourceManager.h"

#include <algorithm>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

namespace
{
// Orders dependency rows by their object's instance ID. The stable sort in SortDependentAssets and
// the binary search in PreloadDependenciesVisit both use it, so the two must stay consistent.
bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
} // namespace

// Reads the kResourceManager slot of the manager context and passes the ResourceManager class ID
// with it. The result is only cast statically.
ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kResourceManager, ClassID(ResourceManager)));
}

ResourceManager::range ResourceManager::GetPathRange(const std::string& path) const
{
    // The multimap compares keys byte-wise. "Prefabs/Boss" becomes "prefabs/boss" and matches only
    // keys stored exactly that way; a stored "Prefabs/Boss" can never be reached.
    return m_Container.equal_range(ToLower(path));
}

ResourceManager::range ResourceManager::GetAll() const
{
    return range(m_Container.begin(), m_Container.end());
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    // The visited set lives only for this call, so every call walks the whole graph again.
    std::set<int> visited;
    PreloadDependenciesVisit(instanceID, visited);
}

void ResourceManager::PreloadDependenciesVisit(int instanceID, std::set<int>& visited)
{
    if (visited.count(instanceID) != 0)
        return;
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(instanceID);
    // The binary search relies on m_DependentAssets being sorted by DependencyLess.
    // SetDependentAssets and a reading Transfer keep it sorted. If several rows share an instance
    // ID, lower_bound lands on the first of them, and only that row's list is used.
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, DependencyLess);
    // An object with no row has nothing to preload, and it is not marked as visited.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return;
    // The object is marked before recursing, so a cycle ends. With A listing B and B listing A,
    // the walk goes A, B, then stops at A.
    visited.insert(instanceID);
    // Loading a dependency may run code that touches this table: walk a copy of the list.
    const std::vector<PPtr<Object>> dependencies = it->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        // The loaded object is discarded. The call exists for its side effect of loading. The
        // dependency's own list is walked next.
        InstanceIDToObject(dependency.GetInstanceID());
        PreloadDependenciesVisit(dependency.GetInstanceID(), visited);
    }
}

void ResourceManager::TakeCandidate(const PPtr<Object>& reference, int classID, std::vector<Object*>& output)
{
    // Dependencies are preloaded even when the object itself cannot be had.
    Object* object = InstanceIDToObject(reference.GetInstanceID());
    PreloadDependencies(reference.GetInstanceID());
    if (object == nullptr)
        return;
    // A class ID of -1 disables the class filter.
    if (classID != -1 && !object->IsDerivedFrom(classID))
        return;
    output.push_back(object);
}

void ResourceManager::LoadResources(const std::string& path, int classID, std::vector<Object*>& output)
{
    range candidates = GetPathRange(path);
    // Copied first: loading may change the table.
    std::vector<PPtr<Object>> references;
    // The multimap range is copied into a plain list of references first.
    for (auto it = candidates.first; it != candidates.second; ++it)
        references.push_back(it->second);
    for (const PPtr<Object>& reference : references)
        TakeCandidate(reference, classID, output);
}

void ResourceManager::LoadAllResourcesInFolder(const std::string& folder, int classID, std::vector<Object*>& output)
{
    // Every entry is tested, so a folder lookup costs time linear in the size of the table. The
    // stored keys are not lowered, so only lower-case keys can match.
    const std::string lowered = ToLower(folder);
    std::vector<PPtr<Object>> references;
    for (const auto& entry : m_Container)
    {
        if (IsSamePathOrChild(entry.first, lowered))
            references.push_back(entry.second);
    }
    for (const PPtr<Object>& reference : references)
        TakeCandidate(reference, classID, output);
}

void ResourceManager::AddResource(const std::string& path, PPtr<Object> object)
{
    // Inserting an equal key places it after the existing ones, which gives the insertion order
    // that GetPathRange promises. The path is stored unchanged, so an upper-case path added here
    // cannot be found.
    m_Container.insert(Container::value_type(path, object));
}

void ResourceManager::SetDependentAssets(const DependencyContainer& dependencies)
{
    m_DependentAssets = dependencies;
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    // A stable sort keeps rows with equal instance IDs in their given order.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

// The container is carried as a list of (path, reference) pairs described as a "map": the multimap keeps equal
// paths in the order they were inserted, which a map cannot.
template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::pair<std::string, PPtr<Object>>> entries;
    // When reading, entries starts empty and the transfer fills it. Otherwise it is a copy of the
    // container.
    if constexpr (!TransferFunction::IsReading())
        entries.assign(m_Container.begin(), m_Container.end());
    transfer.TransferWithTypeString(entries, "m_Container", "map");

    bool rebuild = TransferFunction::IsReading();
    // A remap pass works on the copied entries, so its new references reach the container only
    // through the rebuild.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        rebuild = transfer.IsReadingPPtr();
    if (rebuild)
    {
        // The container is cleared before refilling, so a repeated read does not duplicate
        // entries.
        m_Container.clear();
        for (auto& entry : entries)
            m_Container.insert(Container::value_type(std::move(entry.first), entry.second));
    }

    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // The order read from the file, and instance IDs changed by a remap, could break the sort that
    // the lookups need. The table is therefore sorted again.
    if (rebuild)
        SortDependentAssets();
}
