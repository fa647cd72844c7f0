// Instantiate: copies of objects made at run time. A game object is copied with its whole hierarchy (every component
// and every child game object), any other object on its own; references between the copied objects are redirected
// to the copies, every other reference is kept. Main thread only.
#pragma once

#include <cstddef>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

class GameObject;
class Object;
class Transform;

// (source instance ID, clone instance ID) of every object one instantiate copies. Filled while the clones are
// produced, then sorted by source ID once, so that the remapping is a binary search per reference.
class TempRemapTable
{
  public:
    struct Pair
    {
        int source;
        int clone;
    };
    typedef const Pair* const_iterator;

    TempRemapTable();

    void Reserve(size_t count) { m_Pairs.reserve(count); }
    void Add(int source, int clone) { m_Pairs.push_back(Pair{source, clone}); }
    void Sort();
    void Clear() { m_Pairs.clear(); }
    // The pair of the source, or end(); the table must be sorted.
    const_iterator Find(int source) const;
    // The clone's instance ID, or 0 when the source has none; the table must be sorted.
    int FindClone(int source) const;

    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }

  private:
    dynamic_array<Pair> m_Pairs;
};

// The reference remapping of a copy: a source's instance ID becomes its clone's, any other ID stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
  public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;

  private:
    const TempRemapTable& m_Table;
};

// The clone of the object, named "<source name>(Clone)" (for a component, its game object is renamed), awake.
// Instantiating a component copies its game object's hierarchy and answers the copy of the component. Null for a
// null source or when a copy cannot be produced (reported; nothing is left behind), and when the clones' awake code
// destroyed the clone.
Object* InstantiateObject(Object* source);
// The same, with the clone's transform placed at the world position and rotation before anything is woken.
Object* InstantiateObjectAtWithAwake(Object* source, const Vector3f& position, const Quaternionf& rotation);
// Copies, names and places, leaving the clones in the table to be woken by the caller (AwakeClonedObjects).
Object* InstantiateObjectAt(Object* source, const Vector3f& position, const Quaternionf& rotation,
                            TempRemapTable& table);

// Produces the clones, copies every source's serialized state into its clone and remaps the references. Names are
// not changed and nothing is woken. Null for a null source or a failed production (the table is then empty).
Object* CloneObjectImpl(Object* source, TempRemapTable& table);
// Produces the empty clones of everything the source's copy needs and fills the table (sorted). Returns false when
// one of them cannot be produced: the clones already made are destroyed, the failure is reported and the table is
// left empty.
bool CollectAndProduceClones(Object& source, TempRemapTable& table);
// Produces the game object's clone with clones of its components (linked to it) and, with a transform, clones of
// every child's hierarchy under the cloned transform; the top clone has no parent. Returns the cloned transform
// (null without a transform, or when a production failed; the pairs made so far stay in the table).
Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table);
// A new object of the source's class with a new instance ID, neither reset nor awake; a script component is given
// the source's script. Null when the class has no factory or the script's code destroyed the clone.
Object* ProduceClone(Object& source);
// Clears the hide flags of every clone of the table and wakes them all as created by code, in the awake queue's
// bucket order.
void AwakeClonedObjects(TempRemapTable& table);
