// Type trees: one node per serialized field, built by the type-tree visitor; lookups, copies and comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

// Names and type names of nodes, allocated under the type-tree label like the nodes themselves.
typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char, kMemTypeTreeId>> TypeTreeString;

// A node owns its children (allocated under the type-tree memory label). The root describes the whole object:
// name "Base", type the class name, version the class's serialization version.
class TypeTree
{
public:
    TypeTree() = default;
    ~TypeTree();
    TypeTree(const TypeTree&) = delete;
    TypeTree& operator=(const TypeTree&) = delete;
    // Moving a tree re-points its children at the new node.
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Appends a fresh child whose father is this node.
    TypeTree& AddChild();
    // Resets the node to a fresh one (children freed).
    void Reset();
    // Frees the children of `node` recursively with their strings.
    static void FreeChildren(TypeTree& node);

    std::vector<TypeTree*, STLAllocator<TypeTree*, kMemTypeTreeId>> m_Children;
    TypeTree* m_Father = nullptr;
    TypeTreeString m_Type;
    TypeTreeString m_Name;
    int32_t m_ByteSize = -1; // -1 when variable
    int32_t m_Index = -1;    // creation order within the tree, root first, depth first; -1 when none
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    TransferMetaFlags m_MetaFlag = 0;
    int32_t m_ByteOffset = -1;       // offset inside the described object, -1 when outside it
    void* m_DirectPtr = nullptr;     // the field in the described object; valid only while that object lives
};

// Follows a dot-separated path of field names, one level per name, each equal to a child's name exactly.
const TypeTree* FindTypeTreeNode(const TypeTree& root, const char* path);
TypeTree* FindTypeTreeNode(TypeTree& root, const char* path);

// Deep copy of everything except byte offsets and direct addresses.
void CopyTypeTree(TypeTree& destination, const TypeTree& source);

// Equal when byte size, name, type, version and the align-after bit agree on every node and the children match
// pairwise. Array marks, indexes and other meta flags are not compared.
bool CompareTypeTrees(const TypeTree& a, const TypeTree& b);

// Readable form for diagnostics and tests: one line per node, indented by depth.
std::string TypeTreeToString(const TypeTree& root);
