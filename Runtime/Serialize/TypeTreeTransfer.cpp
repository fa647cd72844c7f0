// The type-tree visitor's node bookkeeping.
#include "Runtime/Serialize/TypeTreeTransfer.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, uint32_t options, void* objectBase, int instanceSize)
    : TransferBase(options), m_Root(root), m_ObjectBase(static_cast<char*>(objectBase)), m_ObjectSize(instanceSize)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeString, void* data,
                                     TransferMetaFlags metaFlags)
{
    TypeTree* node;
    if (m_ActiveFather != nullptr)
    {
        node = &m_ActiveFather->AddChild();
        // A child inherits every meta flag of its father except kMetaChildAligned. That flag
        // describes a node's own children and is set only later, by Align or EndTransfer.
        node->m_MetaFlag = (metaFlags | m_ActiveFather->m_MetaFlag) & ~TransferMetaFlags(kMetaChildAligned);
    }
    else
    {
        node = &m_Root;
        // Clearing the root's father is what lets EndTransfer recognize the root and leave it as
        // the active node.
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Type = typeString;
    node->m_Name = name;
    // Sizes start at zero. They are then either set directly by TransferBasicData or grown as
    // EndTransfer adds each closed child's size.
    node->m_ByteSize = 0;

    // A skipped node keeps -1 and does not use up a number, so the nodes that follow stay
    // consecutive.
    if ((node->m_MetaFlag & kMetaNoTypeTreeIndex) != 0 && HasOption(kTransferTypeTreeSkipIndexes))
        node->m_Index = -1;
    else
        node->m_Index = m_Index++;

    m_ActiveFather = node;

    if (data != nullptr && m_ObjectBase != nullptr)
    {
        const ptrdiff_t offset = static_cast<char*>(data) - m_ObjectBase;
        // Only addresses inside [base, base + size) get an offset; a field stored elsewhere keeps
        // the -1 of a fresh node.
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = static_cast<int32_t>(offset);
    }
    node->m_DirectPtr = data;
}

void TypeTreeTransfer::EndTransfer()
{
    TypeTree* child = m_ActiveFather;
    TypeTree* father = child->m_Father;
    if (father == nullptr)
        return;
    m_ActiveFather = father;
    // One variable-sized child makes the father variable too. Otherwise the sizes add: a 4-byte
    // child closing into a father at 8 leaves the father at 12.
    if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if ((child->m_MetaFlag & kMetaChildAligned) != 0)
        father->m_MetaFlag |= kMetaChildAligned;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeString, int32_t& size,
                                          TransferMetaFlags metaFlags)
{
    // The array node is given no data address, so it records no offset; its "size" child records
    // the address of the caller's count.
    BeginTransfer(name, typeString, nullptr, metaFlags);
    m_ActiveFather->m_IsArray = 1;
    BeginTransfer("size", "int", &size, kMetaNone);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // Marking the array variable spreads -1 to every ancestor as each one is closed.
    m_ActiveFather->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_Version = version;
}

void TypeTreeTransfer::Align()
{
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    m_SimulatedBytePosition = (m_SimulatedBytePosition + 3) & ~3;
    if (m_ActiveFather != nullptr && !m_ActiveFather->m_Children.empty())
    {
        // With no child yet there is nothing to mark, and only the simulated position moves.
        m_ActiveFather->m_Children.back()->m_MetaFlag |= kMetaAlignAfter;
        m_ActiveFather->m_MetaFlag |= kMetaChildAligned;
    }
}

void TypeTreeTransfer::TransferTypelessData(const char* name, TransferMetaFlags metaFlags)
{
    int32_t size = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, kMetaNone);
    m_ActiveFather->m_ByteSize = 1;
    EndTransfer();
    // The marker stays set between this call and EndTypelessData.
    m_TypelessData = true;
    EndArrayTransfer();
    Align();
}

void TypeTreeTransfer::TransferPPtrFields(void* reference)
{
    BeginTransfer("m_FileID", "int", reference, kMetaHidden);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
    int32_t scratch = 0;
    BeginTransfer("m_PathID", "int", &scratch, kMetaHidden);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
    m_ActiveFather->m_Children.back()->m_DirectPtr = nullptr; // the scratch value is gone once we return
}
