// Label variables and names.
#include "Runtime/Allocator/MemoryLabels.h"

// Zero-initialised (constant initialisation), so reading one before InitializeMemoryLabels is safe and gives Default.
#define MEMORY_LABEL(name) MemoryLabel kMem##name;
#include "Runtime/Allocator/MemoryLabelList.h"
#undef MEMORY_LABEL

namespace
{
const char* const kLabelNames[kMemLabelCount] = {
#define MEMORY_LABEL(name) #name,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef MEMORY_LABEL
};
} // namespace

void InitializeMemoryLabels()
{
#define MEMORY_LABEL(name) kMem##name = kMem##name##Id;
#include "Runtime/Allocator/MemoryLabelList.h"
#undef MEMORY_LABEL
}

const char* GetMemoryLabelName(MemoryLabel label)
{
    int index = static_cast<int>(label);
    if (index < 0 || index >= kMemLabelCount)
        return "Custom";
    return kLabelNames[index];
}
