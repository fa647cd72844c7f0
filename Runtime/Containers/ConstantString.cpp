// Shared constant strings: the common-string table and reference-counted heap copies.
#include "Runtime/Containers/ConstantString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Containers/dynamic_array.h"

namespace
{
// The header before the characters of a heap copy. The count is 32 bits: a 16-bit count wraps after 65536
// copies and frees a string that is still in use.
struct HeapStringHeader
{
    std::atomic<uint32_t> refCount;
    uint32_t label;
};
// Eight header bytes after a 16-aligned allocation put the characters on an 8-byte boundary. Their
// address is therefore even, which leaves the low bit of m_Buffer free for the heap-copy tag.
static_assert(sizeof(HeapStringHeader) == 8, "");

typedef dynamic_array<char*> CommonStringTable;
CommonStringTable* g_CommonStrings = nullptr;

char* CopyText(const char* text)
{
    size_t length = strlen(text);
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, kMemStaticStringId, 16, "", __LINE__));
    memcpy(copy, text, length + 1);
    return copy;
}

CommonStringTable& GetCommonStrings()
{
    // Made on first use, as handles may be built by static initialisers of other files.
    if (!g_CommonStrings)
    {
        g_CommonStrings = CORVANE_NEW(CommonStringTable, kMemStringId)(kMemDynamicArrayId);
        // Entry 0 must be "": the default constructor points at it.
        g_CommonStrings->push_back(CopyText(""));
        g_CommonStrings->push_back(CopyText("TextMesh"));
    }
    return *g_CommonStrings;
}

void CleanupCommonStrings()
{
    if (!g_CommonStrings)
        return;
    for (char* text : *g_CommonStrings)
        FreeWithLabel(text, kMemStaticStringId);
    CORVANE_DELETE(g_CommonStrings, kMemStringId);
    g_CommonStrings = nullptr;
}

// Registered with no initialise function and order 0. Only the clean-up runs, at shut-down.
[[maybe_unused]] void* g_CommonStringsRegistration =
    RegisterInitializeAndCleanupCallbacks(nullptr, nullptr, &CleanupCommonStrings, 0);

HeapStringHeader* HeaderOf(uintptr_t buffer)
{
    // Strips the tag bit, then steps back over the 8-byte header to where the allocation began.
    return reinterpret_cast<HeapStringHeader*>((buffer & ~uintptr_t(1)) - sizeof(HeapStringHeader));
}
} // namespace

int GetCommonStringCount()
{
    return static_cast<int>(GetCommonStrings().size());
}

ConstantString::ConstantString() : m_Buffer(reinterpret_cast<uintptr_t>(GetCommonStrings()[0]))
{
}

// m_Buffer is zeroed first so that the cleanup() inside assign finds nothing to release.
ConstantString::ConstantString(const char* text, MemoryLabel label) : m_Buffer(0)
{
    assign(text, label);
}

ConstantString::ConstantString(const ConstantString& other) : m_Buffer(0)
{
    CopyFrom(other);
}

ConstantString::~ConstantString()
{
    cleanup();
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    CopyFrom(other);
    return *this;
}

void ConstantString::assign(const char* text, MemoryLabel label)
{
    cleanup();
    if (!text)
        text = "";
    // The search is linear. Equal text shares the table entry with no heap copy and no count, so
    // assign("TextMesh", …) allocates nothing.
    for (char* common : GetCommonStrings())
    {
        if (strcmp(common, text) == 0)
        {
            m_Buffer = reinterpret_cast<uintptr_t>(common);
            return;
        }
    }
    size_t length = strlen(text);
    char* block = static_cast<char*>(
        AllocateWithLabel(sizeof(HeapStringHeader) + length + 1, label, 16, "", __LINE__));
    // Placement new begins the atomic's lifetime in raw memory. The explicit destructor call in
    // cleanup() ends it.
    HeapStringHeader* header = new (block) HeapStringHeader;
    header->refCount.store(1, std::memory_order_relaxed);
    // The label is kept in the header so that the last handle frees the memory under the label it
    // was taken with, whichever handle that is.
    header->label = static_cast<uint32_t>(label);
    char* characters = block + sizeof(HeapStringHeader);
    memcpy(characters, text, length + 1);
    m_Buffer = reinterpret_cast<uintptr_t>(characters) | 1u;
}

void ConstantString::CopyFrom(const ConstantString& other)
{
    // Self-assignment returns at once; going on would release the handle's own value.
    if (this == &other)
        return;
    // Take the new reference before letting the old one go: both may be the same heap copy.
    if (other.owns_string())
        HeaderOf(other.m_Buffer)->refCount.fetch_add(1, std::memory_order_seq_cst);
    cleanup();
    m_Buffer = other.m_Buffer;
}

void ConstantString::cleanup()
{
    if (owns_string())
    {
        HeapStringHeader* header = HeaderOf(m_Buffer);
        // fetch_sub returns the count before the decrement, so 1 means this handle was the last
        // one.
        if (header->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            MemoryLabel label = static_cast<MemoryLabel>(header->label);
            header->~HeapStringHeader();
            FreeWithLabel(header, label);
        }
    }
    m_Buffer = 0;
}

const char* ConstantString::c_str() const
{
    if (m_Buffer == 0)
        return "";
    return reinterpret_cast<const char*>(m_Buffer & ~uintptr_t(1));
}

bool ConstantString::operator==(const ConstantString& other) const
{
    // Two handles that share a buffer match without a string compare. Separate heap copies, or a
    // copy and a table entry, match when their text is equal.
    return m_Buffer == other.m_Buffer || strcmp(c_str(), other.c_str()) == 0;
}

bool ConstantString::operator==(const char* text) const
{
    // A null pointer compares as the empty text.
    return strcmp(c_str(), text ? text : "") == 0;
}

uint32_t ConstantString::GetRefCount() const
{
    return owns_string() ? HeaderOf(m_Buffer)->refCount.load() : 0;
}
