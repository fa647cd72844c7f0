// Type-tree nodes and the services over them.
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/Word.h"

// FreeChildren deletes each direct child, and each child's own destructor then frees its subtree,
// so the whole tree goes with its root.
TypeTree::~TypeTree()
{
    FreeChildren(*this);
}

// Members start from their default initializers, so the assignment below finds an empty child list
// and has nothing of its own to free.
TypeTree::TypeTree(TypeTree&& other) noexcept
{
    *this = std::move(other);
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    // Without this check, FreeChildren would delete the very children that are about to be taken
    // over.
    if (this == &other)
        return *this;
    FreeChildren(*this);
    m_Children = std::move(other.m_Children);
    // Emptying the source's list keeps the source's destructor from deleting the nodes that this
    // tree now owns.
    other.m_Children.clear();
    // The children still name the source as their father, so they are re-pointed and walks up
    // through m_Father reach this node.
    for (TypeTree* child : m_Children)
        child->m_Father = this;
    m_Father = other.m_Father;
    m_Type = std::move(other.m_Type);
    m_Name = std::move(other.m_Name);
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    return *this;
}

TypeTree& TypeTree::AddChild()
{
    // Children are held by pointer, so the returned reference stays valid when later AddChild
    // calls grow the vector.
    TypeTree* child = CORVANE_NEW(TypeTree, kMemTypeTree)();
    child->m_Father = this;
    m_Children.push_back(child);
    return *child;
}

void TypeTree::FreeChildren(TypeTree& node)
{
    for (TypeTree* child : node.m_Children)
        CORVANE_DELETE(child, kMemTypeTree);
    // Clearing after deleting leaves no dangling pointers for a later destructor or AddChild.
    node.m_Children.clear();
}

void TypeTree::Reset()
{
    FreeChildren(*this);
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    // These values repeat the header's default member initializers, so a reset node matches a
    // newly constructed one.
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

const TypeTree* FindTypeTreeNode(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* name = path;
    while (true)
    {
        // Each pass takes one segment up to the next dot. For "m_Names.Array.data" the passes look
        // for m_Names, then Array, then data, each among the previous match's children. The root's
        // own name is never compared.
        const char* dot = std::strchr(name, '.');
        // An empty segment, as from "a..b" or a trailing dot, has length 0 and matches only a
        // child with an empty name.
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
        const TypeTree* found = nullptr;
        for (const TypeTree* child : node->m_Children)
        {
            // Same length and same characters: a child whose name merely begins with the path name does not match.
            if (child->m_Name.size() == length && std::memcmp(child->m_Name.data(), name, length) == 0)
            {
                found = child;
                // The first child with the name wins, so a later sibling with the same name is
                // never reached.
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        name = dot + 1;
    }
}

TypeTree* FindTypeTreeNode(TypeTree& root, const char* path)
{
    return const_cast<TypeTree*>(FindTypeTreeNode(static_cast<const TypeTree&>(root), path));
}

void CopyTypeTree(TypeTree& destination, const TypeTree& source)
{
    TypeTree::FreeChildren(destination);
    destination.m_Type = source.m_Type;
    destination.m_Name = source.m_Name;
    destination.m_ByteSize = source.m_ByteSize;
    destination.m_Index = source.m_Index;
    destination.m_IsArray = source.m_IsArray;
    destination.m_Version = source.m_Version;
    destination.m_MetaFlag = source.m_MetaFlag;
    // The copy describes no object, so offsets and direct addresses are cleared. The destination's
    // own father pointer is left as it was.
    destination.m_ByteOffset = -1;
    destination.m_DirectPtr = nullptr;
    for (const TypeTree* child : source.m_Children)
        CopyTypeTree(destination.AddChild(), *child);
}

bool CompareTypeTrees(const TypeTree& a, const TypeTree& b)
{
    // Scalar fields are checked first, so the recursion only runs on nodes that already agree.
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & kMetaAlignAfter) != (b.m_MetaFlag & kMetaAlignAfter))
        return false;
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    for (size_t i = 0; i < a.m_Children.size(); ++i)
    {
        if (!CompareTypeTrees(*a.m_Children[i], *b.m_Children[i]))
            return false;
    }
    return true;
}

namespace
{
void AppendNode(std::string& out, const TypeTree& node, int depth)
{
    // Two spaces are added per level, so a node at depth 3 is preceded by 6 spaces.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += FormatString("%s %s size:%d index:%d array:%d version:%d flags:0x%x\n", node.m_Type.c_str(),
                        node.m_Name.c_str(), node.m_ByteSize, node.m_Index, node.m_IsArray, node.m_Version,
                        node.m_MetaFlag);
    for (const TypeTree* child : node.m_Children)
        AppendNode(out, *child, depth + 1);
}
} // namespace

std::string TypeTreeToString(const TypeTree& root)
{
    std::string out;
    AppendNode(out, root, 0);
    return out;
}
