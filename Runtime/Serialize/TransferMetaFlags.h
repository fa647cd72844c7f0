// The two flag words of the transfer framework: visitor options (per pass) and meta flags (per field).
#pragma once

#include <cstdint>

// Options word carried by every visitor and tested by Transfer routines.
enum TransferOptions : uint32_t
{
    kTransferNoOptions = 0,
    // References are file references: a PPtr goes to and from files as (m_FileID, m_PathID) through the
    // persistent manager; without it a PPtr is (instance ID, 0).
    kTransferFileReferences = 0x1,
    // Type-tree pass: nodes flagged kMetaNoTypeTreeIndex get index -1.
    kTransferTypeTreeSkipIndexes = 0x20,
    // Set by the serialized-file reader on every object it reads.
    kTransferFromSerializedFile = 0x100,
    // Big-endian data. Never in effect: object data of big-endian files is not read.
    kTransferSwapEndian = 0x200,
    // GameObject's component list and Component's game object are skipped (CopySerialized).
    kTransferNoHierarchyLinks = 0x4000,
    // The read runs on the loading thread.
    kTransferOnLoadingThread = 0x800000,
    // The data comes from a built-in resource file.
    kTransferFromBuiltinResource = 0x1000000,
};

// Meta flags of one field, given by the Transfer routine and stored in its type-tree node. The framework acts on
// the bits named here; every other bit is stored, inherited by child nodes and passed on unchanged.
typedef uint32_t TransferMetaFlags;
enum : uint32_t
{
    kMetaNone = 0,
    // Not shown to users: the halves of a reference, the character array of a string.
    kMetaHidden = 0x1,
    kMetaNotEditable = 0x10,
    // A strong reference: the reference collector follows only these.
    kMetaStrongReference = 0x40,
    // A byte shown as a check box.
    kMetaCheckBox = 0x100,
    // With kTransferTypeTreeSkipIndexes the node gets index -1.
    kMetaNoTypeTreeIndex = 0x1000,
    // The field is followed by padding to a 4-byte boundary.
    kMetaAlignAfter = 0x4000,
    // Some descendant is followed by padding. Never inherited from the parent; always passed up from a child.
    kMetaChildAligned = 0x8000,
    // Animation must not drive this field.
    kMetaNotAnimatable = 0x800000,
};
