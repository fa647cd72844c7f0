// Type trees of objects, byte buffers of objects, CopySerialized and the strong-reference collector.
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

// Describes the object as a root named Base with its class name as the type. The class record's
// size, or 0 when no record is found, is passed as the extent of the object used for recording
// offsets.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    const ClassRecord* record = Object::FindClassRecord(object.GetClassID());
    const int instanceSize = record != nullptr ? record->size : 0;
    TypeTreeTransfer transfer(tree, options, &object, instanceSize);
    transfer.BeginTransfer("Base", object.GetClassName().c_str(), nullptr, kMetaNone);
    object.VirtualRedirectTransfer(transfer);
    transfer.EndTransfer();
}

// Clears the buffer and writes the object's fields through a cached writer. An error is logged
// when completing fails or when the position taken before completion differs from the final buffer
// size.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>* buffer, uint32_t options)
{
    buffer->clear();
    MemoryCacheWriter sink(*buffer);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    const size_t position = transfer.GetCachedWriter().GetPosition();
    if (!transfer.GetCachedWriter().CompleteWriting() || position != buffer->size())
        ErrorString("Error while writing serialized data.");
}

// Only a read that ends past the buffer is reported; a read that stops short of the end is not.
void ReadObjectFromVector(Object* object, const dynamic_array<uint8_t>& buffer, uint32_t options)
{
    MemoryCacheReader source(buffer);
    BinaryReadTransfer transfer(options);
    transfer.GetCachedReader().InitRead(source, 0, buffer.size());
    object->VirtualRedirectTransfer(transfer);
    if (transfer.GetCachedReader().End() > buffer.size())
        ErrorString("Error while reading serialized data.");
}

// Copies fields through a temporary byte buffer and then awakes the destination as created by
// code. Class IDs must match. Objects with an instance-specific layout must also produce equal
// type trees, built with the same option the copy uses.
void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    if (source.HasInstanceSpecificLayout())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kTransferNoHierarchyLinks);
        GenerateTypeTree(destination, destinationTree, kTransferNoHierarchyLinks);
        if (!CompareTypeTrees(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    // Writing and reading with kTransferNoHierarchyLinks skips GameObject's component list and
    // Component's game object, so the destination keeps its own links.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToVector(source, &buffer, kTransferNoHierarchyLinks);
    ReadObjectFromVector(&destination, buffer, kTransferNoHierarchyLinks);
    destination.AwakeAfterLoad(kAwakeCreatedByCode);
}

// Always returns the ID unchanged; its effect is to add reachable objects to m_IDs. When
// m_StrongOnly is set, only references flagged strong are followed. A live object not yet in the
// set is inserted before a RemapPPtrTransfer visits its references, so the recursion stops at any
// repeat.
int IDCollectorFunctor::GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags)
{
    if (m_StrongOnly && (metaFlags & kMetaStrongReference) == 0)
        return oldInstanceID;
    Object* object = InstanceIDToObject(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    // Already seen: cycles between objects end here.
    if (!m_IDs.insert(oldInstanceID).second)
        return oldInstanceID;
    RemapPPtrTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualRedirectTransfer(transfer);
    return oldInstanceID;
}

// Starts from the object itself and passes the strong flag, so the root is visited even with the
// strong-only filter, and its own ID is added when it resolves to an object.
void CollectStrongReferences(Object& object, std::set<int>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}

// Differs from CollectStrongReferences only in the false passed to the collector's constructor.
void CollectAllReferences(Object& object, std::set<int>& ids)
{
    IDCollectorFunctor collector(ids, false);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
