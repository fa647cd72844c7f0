// ConstantString: a one-pointer string handle. It either points at an entry of the process-wide table of common
// strings (never freed) or shares a reference-counted heap copy, so copying costs at most one atomic increment.
// Handles may be copied and released on any thread.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class ConstantString
{
public:
    // The empty text (the table's first entry).
    ConstantString();
    ConstantString(const char* text, MemoryLabel label);
    ConstantString(const ConstantString& other);
    ~ConstantString();
    ConstantString& operator=(const ConstantString& other);

    // Releases the old value, then shares the common entry equal to text, or makes a heap copy under label.
    void assign(const char* text, MemoryLabel label);
    void CopyFrom(const ConstantString& other);
    // Releases a heap copy (freed with the last handle); the handle is then none and reads as the empty text.
    void cleanup();

    const char* c_str() const;
    bool empty() const { return c_str()[0] == '\0'; }
    bool operator==(const ConstantString& other) const;
    bool operator==(const char* text) const;

    // For statistics and tests: whether the text is a heap copy, and its handle count (0 for table entries).
    bool owns_string() const { return (m_Buffer & 1u) != 0; }
    uint32_t GetRefCount() const;

private:
    uintptr_t m_Buffer; // low bit 1: heap copy (mask the bit off for the characters); 0: table entry or none
};

// The common-string table: "" and "TextMesh". Made on first use; freed by the registered clean-up.
int GetCommonStringCount();
