// Instantiate in three steps: produce empty clones (a whole game-object hierarchy, or one object) and pair them
// with their sources; copy each source into its clone through the binary visitors, without the hierarchy links
// that producing already set, and redirect references to sources towards their clones; then name, place and wake.
#include "Runtime/GameObjects/CloneObject.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"

namespace
{
// Most instantiated prefabs are small: the table rarely grows past this.
const size_t kReservedPairs = 64;

bool BySourceID(const TempRemapTable::Pair& a, const TempRemapTable::Pair& b)
{
    return a.source < b.source;
}

// Copying leaves out what producing the clones already linked: a component's game object, a game object's
// components, a transform's parent and children.
const uint32_t kCloneTransferOptions = kTransferNoHierarchyLinks;

// Whether a clone could not be produced somewhere in the walk; the walk stops at the first failure.
struct CloneWalk
{
    TempRemapTable& table;
    Transform* topSource;
    Object* failedSource = nullptr;
};

Object* ProduceAndPair(Object& source, CloneWalk& walk)
{
    Object* clone = ProduceClone(source);
    if (clone == nullptr)
    {
        walk.failedSource = &source;
        return nullptr;
    }
    walk.table.Add(source.GetInstanceID(), clone->GetInstanceID());
    return clone;
}

// Produces the clone of one game object and of its components, linked to each other; null once a production failed.
GameObject* CloneGameObjectAndComponents(GameObject& gameObject, CloneWalk& walk)
{
    GameObject* clone = static_cast<GameObject*>(ProduceAndPair(gameObject, walk));
    if (clone == nullptr)
        return nullptr;

    const GameObject::Container& components = gameObject.GetComponentContainerInternal();
    GameObject::Container& clonedComponents = clone->GetComponentContainerInternal();
    clonedComponents.reserve(components.size());
    for (const GameObject::ComponentPair& entry : components)
    {
        // An entry whose component is gone has nothing to copy; the clone's list simply has no such entry.
        Component* component = entry.second.Get();
        if (component == nullptr)
            continue;
        Component* clonedComponent = static_cast<Component*>(ProduceAndPair(*component, walk));
        if (clonedComponent == nullptr)
            return nullptr;
        clonedComponents.push_back(GameObject::ComponentPair(entry.first, CachedPtr<Component>(clonedComponent)));
        clonedComponent->SetGameObjectInternal(clone);
    }
    return clone;
}

// Returns the cloned transform through `clonedTransform`; false once a production failed. Depth first, parents
// before children, without recursion: hierarchies from files may be deep.
bool CloneHierarchy(GameObject& gameObject, Transform* transform, CloneWalk& walk, Transform*& clonedTransform)
{
    clonedTransform = nullptr;
    GameObject* clone = CloneGameObjectAndComponents(gameObject, walk);
    if (clone == nullptr)
        return false;
    if (transform == nullptr)
        return true;
    clonedTransform = clone->QueryTransform();
    if (clonedTransform == nullptr)
        return true;

    struct Frame
    {
        Transform* source;
        Transform* clone;
        uint32_t nextChild;
    };
    clonedTransform->GetChildrenInternal().reserve(transform->GetChildrenCount());
    std::vector<Frame> stack(1, Frame{transform, clonedTransform, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.nextChild >= frame.source->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        // Only children that name this transform as their parent are followed, and never the top of the copy: a
        // child list damaged into a cycle cannot make the walk go round.
        Transform* child = frame.source->GetChild(frame.nextChild++);
        if (child == nullptr || child->GetParent() != frame.source || child == walk.topSource)
            continue;
        GameObject* childGameObject = child->GetGameObjectPtr();
        if (childGameObject == nullptr)
            continue;
        Transform* parentClone = frame.clone;
        GameObject* childClone = CloneGameObjectAndComponents(*childGameObject, walk);
        if (childClone == nullptr)
            return false;
        Transform* clonedChild = childClone->QueryTransform();
        if (clonedChild == nullptr)
            continue;
        clonedChild->SetParentInternal(parentClone);
        parentClone->GetChildrenInternal().push_back(Transform::TransformRef(clonedChild));
        clonedChild->GetChildrenInternal().reserve(child->GetChildrenCount());
        stack.push_back(Frame{child, clonedChild, 0});
    }
    return true;
}

// Deletes the clones of the table in one batch. They were never woken: no component joined a list and no game object
// is in the active lists, so deleting them undoes everything producing did.
void DestroyClones(TempRemapTable& table)
{
    std::vector<Object*> clones;
    clones.reserve(table.size());
    for (const TempRemapTable::Pair& pair : table)
        clones.push_back(Object::LookupObjectByInstanceID(pair.clone));
    DeleteObjectsBatch(clones.data(), clones.size());
    table.Clear();
}

// The transform that placing a clone moves: a game object's own, or a component's game object's.
Transform* TransformToPlace(Object& clone)
{
    GameObject* gameObject = nullptr;
    if (clone.IsDerivedFrom(ClassID(GameObject)))
        gameObject = static_cast<GameObject*>(&clone);
    else if (clone.IsDerivedFrom(ClassID(Component)))
        gameObject = static_cast<Component&>(clone).GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// The clone once it is awake, or null when its awake code (or another clone's) destroyed it.
Object* AwakeClone(Object* clone, int instanceID)
{
    return clone != nullptr && Object::LookupObjectByInstanceID(instanceID) == clone ? clone : nullptr;
}

void AppendCloneSuffix(Object& clone, Object& source)
{
    const std::string name = std::string(source.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}
} // namespace

// TempRemapTable

TempRemapTable::TempRemapTable() : m_Pairs(kMemTempAlloc) {}

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(), BySourceID);
}

TempRemapTable::const_iterator TempRemapTable::Find(int source) const
{
    const_iterator it = std::lower_bound(begin(), end(), Pair{source, 0}, BySourceID);
    return it != end() && it->source == source ? it : end();
}

int TempRemapTable::FindClone(int source) const
{
    const_iterator it = Find(source);
    return it != end() ? it->clone : 0;
}

int RemapFunctorTempRemapTable::GenerateInstanceID(int oldInstanceID, TransferMetaFlags)
{
    TempRemapTable::const_iterator it = m_Table.Find(oldInstanceID);
    return it != m_Table.end() ? it->clone : oldInstanceID;
}

// Producing the clones

Object* ProduceClone(Object& source)
{
    Object* clone = Object::CreateObjectOfClass(source.GetClassID(), 0, kMemBaseObjectId, kCreateDefault);
    if (clone == nullptr)
        return nullptr;
    if (clone->GetClassID() == ClassID(MonoBehaviour))
    {
        // The script decides the layout of the fields read into the clone, so it is set before anything is read.
        // Its own code may destroy the clone in the process.
        ScriptingHost& host = GetScriptingHost();
        const int instanceID = clone->GetInstanceID();
        host.SetScript(static_cast<Component&>(*clone), host.GetBehaviourScript(static_cast<Component&>(source)));
        if (Object::LookupObjectByInstanceID(instanceID) != clone)
            return nullptr;
    }
    return clone;
}

Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table)
{
    CloneWalk walk{table, transform};
    Transform* clonedTransform = nullptr;
    return CloneHierarchy(gameObject, transform, walk, clonedTransform) ? clonedTransform : nullptr;
}

bool CollectAndProduceClones(Object& source, TempRemapTable& table)
{
    table.Reserve(kReservedPairs);
    GameObject* gameObject = nullptr;
    if (source.IsDerivedFrom(ClassID(GameObject)))
        gameObject = static_cast<GameObject*>(&source);
    else if (source.IsDerivedFrom(ClassID(Component)))
        gameObject = static_cast<Component&>(source).GetGameObjectPtr();

    CloneWalk walk{table, nullptr};
    bool produced;
    if (gameObject != nullptr)
    {
        Transform* transform = gameObject->QueryTransform();
        walk.topSource = transform;
        Transform* clonedTransform = nullptr;
        produced = CloneHierarchy(*gameObject, transform, walk, clonedTransform);
    }
    else
    {
        produced = ProduceAndPair(source, walk) != nullptr;
    }

    if (!produced)
    {
        Object& failed = walk.failedSource != nullptr ? *walk.failedSource : source;
        const size_t destroyed = table.size();
        DestroyClones(table);
        ReportMessage(FormatString("Instantiate failed: '%s' (%s) could not be cloned, because an object of class "
                                   "'%s' could not be produced. The %zu clones already made were destroyed.",
                                   source.GetName(), source.GetClassName().c_str(), failed.GetClassName().c_str(),
                                   destroyed)
                          .c_str(),
                      0, __FILE__, __LINE__, kModeError, source.GetInstanceID());
        return false;
    }
    table.Sort();
    return true;
}

// Copying

Object* CloneObjectImpl(Object* source, TempRemapTable& table)
{
    if (source == nullptr)
        return nullptr;
    if (!CollectAndProduceClones(*source, table))
        return nullptr;

    // One stream of blocks and one set of visitors serve every object of the copy.
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(kCloneTransferOptions);
    BinaryReadTransfer read(kCloneTransferOptions);
    RemapFunctorTempRemapTable functor(table);
    RemapPPtrTransfer remap(kCloneTransferOptions, true);
    remap.SetGenerateIDFunctor(&functor);

    for (const TempRemapTable::Pair& pair : table)
    {
        Object* original = Object::LookupObjectByInstanceID(pair.source);
        Object* clone = Object::LookupObjectByInstanceID(pair.clone);
        if (original == nullptr || clone == nullptr)
            continue;

        write.GetCachedWriter().InitWrite(writer);
        original->VirtualRedirectTransfer(write);
        write.GetCachedWriter().CompleteWriting();

        const size_t length = writer.GetFileLength();
        MemoryCacherReadBlocks blocks(writer.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
        read.GetCachedReader().InitRead(blocks, 0, length);
        clone->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();

        clone->VirtualRedirectTransfer(remap);
    }
    return Object::LookupObjectByInstanceID(table.FindClone(source->GetInstanceID()));
}

// Naming, placing and waking

void AwakeClonedObjects(TempRemapTable& table)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* clone = Object::LookupObjectByInstanceID(pair.clone);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeFromLoad(kAwakeCreatedByCode);
}

Object* InstantiateObject(Object* source)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone, *source);
    const int cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
    AwakeClonedObjects(table);
    return AwakeClone(clone, cloneID);
}

Object* InstantiateObjectAt(Object* source, const Vector3f& position, const Quaternionf& rotation,
                            TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone, *source);
    if (Transform* transform = TransformToPlace(*clone))
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* InstantiateObjectAtWithAwake(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* clone = InstantiateObjectAt(source, position, rotation, table);
    const int cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
    AwakeClonedObjects(table);
    return AwakeClone(clone, cloneID);
}
