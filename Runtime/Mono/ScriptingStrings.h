// Managed strings to engine text and back. Every conversion answers something usable: a null managed string is
// empty text, and text the runtime refuses (invalid UTF-8) becomes the empty managed string, never null.
#pragma once

#include <cstdint>
#include <string>

typedef struct _MonoString MonoString;

MonoString* ScriptingStringNew(const char* utf8);
MonoString* ScriptingStringNew(const std::string& utf8);
MonoString* ScriptingStringNewUTF16(const uint16_t* units, int count);
MonoString* ScriptingStringNewLength(const char* utf8, int length);

// Short all-ASCII strings (at most 256 units) are copied unit by unit; others go through the runtime's UTF-8
// conversion.
std::string ScriptingStringToCpp(MonoString* string);
int ScriptingStringLength(MonoString* string);
const uint16_t* ScriptingStringChars(MonoString* string);
bool ScriptingStringIsAscii(MonoString* string);
// Copies the units into `output` (at least the string's length in bytes); false at the first unit of 128 or more.
bool ScriptingStringCopyAscii(MonoString* string, char* output);
