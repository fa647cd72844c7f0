// Memory labels: the small integer that every allocation carries to say what the memory is for.
// Code that allocates names a label through its variable (kMemTexture); code that needs a compile-time constant
// uses the identifier (kMemTextureId). The variables read 0 ("Default") until InitializeMemoryLabels runs, which
// the memory manager does on the first allocation of the process.
#pragma once

enum MemoryLabelIdentifier : int
{
#define MEMORY_LABEL(name) kMem##name##Id,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef MEMORY_LABEL
    kMemLabelCount
};

// A label is its identifier; labels from kMemLabelCount on are custom and have no allocator.
typedef MemoryLabelIdentifier MemoryLabel;

#define MEMORY_LABEL(name) extern MemoryLabel kMem##name;
#include "Runtime/Allocator/MemoryLabelList.h"
#undef MEMORY_LABEL

// Sets every label variable to its index. Called by GetMemoryManager before it builds the manager.
void InitializeMemoryLabels();

// The label's name, or "Custom" for labels outside the table.
const char* GetMemoryLabelName(MemoryLabel label);

// Allocation options word: bit 0 makes a failed allocation return null without any report.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};
