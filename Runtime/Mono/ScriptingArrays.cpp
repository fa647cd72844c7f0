// Managed arrays in place.
#include "Runtime/Mono/ScriptingArrays.h"

#include <mono/metadata/object.h>

int ScriptingArrayLength(MonoArray* array)
{
    return array != nullptr ? int(mono_array_length(array)) : 0;
}

void* ScriptingArrayElementPtr(MonoArray* array, int index, int elementSize)
{
    // Element 3 of 4-byte elements lies 12 bytes into the array data; a null array is not handled
    // here.
    return mono_array_addr_with_size(array, elementSize, uintptr_t(index));
}
