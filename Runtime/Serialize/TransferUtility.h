// Services built on the transfer visitors: type trees of objects, objects to bytes and back, copying serialized
// state between objects, and collecting what an object strongly references.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

// Resets `tree` and describes the object: root "Base" of the class name, then the class's fields.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options = 0);

// Writes the object into `buffer` (emptied first). Reports "Error while writing serialized data." when the write
// does not complete or its length differs from the buffer's.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>* buffer, uint32_t options = 0);
// Reads the object from `buffer`. Reports "Error while reading serialized data." when the read ends beyond it.
void ReadObjectFromVector(Object* object, const dynamic_array<uint8_t>& buffer, uint32_t options = 0);

// Copies every serialized field of `source` into `destination` (hierarchy links excluded), then wakes the
// destination as created by code. Objects of different classes, or script objects of different layouts, are
// refused with "Source and Destination Types do not match" and the destination is left untouched.
void CopySerialized(Object& source, Object& destination);

// Follows strong references (meta flag kMetaStrongReference), or every reference, depth first, loading objects as
// needed, and collects the instance IDs reached. Main thread.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& ids, bool strongOnly = true) : m_IDs(ids), m_StrongOnly(strongOnly) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<int>& m_IDs;
    bool m_StrongOnly;
};

// The object and everything it reaches through strong references.
void CollectStrongReferences(Object& object, std::set<int>& ids);
// The object and everything it reaches through any reference.
void CollectAllReferences(Object& object, std::set<int>& ids);
