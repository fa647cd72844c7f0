// Managed arrays read and written in place by internal calls.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _MonoArray MonoArray;

// The element count; 0 for null.
int ScriptingArrayLength(MonoArray* array);
// The address of element `index` of size `elementSize` (no bounds check).
void* ScriptingArrayElementPtr(MonoArray* array, int index, int elementSize);
