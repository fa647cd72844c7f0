// Managed string conversions.
#include "Runtime/Mono/ScriptingStrings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-error.h>

namespace
{
// Strings of up to this many UTF-16 units are tried first through a stack buffer of the same size.
const int kAsciiFastPathLimit = 256;

MonoString* EmptyString()
{
    return mono_string_empty(mono_domain_get());
}
} // namespace

MonoString* ScriptingStringNew(const char* utf8)
{
    if (utf8 == nullptr)
        return EmptyString();
    MonoString* string = mono_string_new_wrapper(utf8);
    return string != nullptr ? string : EmptyString();
}

MonoString* ScriptingStringNew(const std::string& utf8)
{
    // The explicit length keeps embedded null bytes, and an empty std::string gives the empty
    // managed string.
    return ScriptingStringNewLength(utf8.data(), int(utf8.size()));
}

MonoString* ScriptingStringNewUTF16(const uint16_t* units, int count)
{
    if (units == nullptr || count <= 0)
        return EmptyString();
    MonoString* string =
        mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units), int32_t(count));
    return string != nullptr ? string : EmptyString();
}

MonoString* ScriptingStringNewLength(const char* utf8, int length)
{
    // The length counts UTF-8 bytes; a zero or negative length gives the empty string without
    // creating a new one.
    if (utf8 == nullptr || length <= 0)
        return EmptyString();
    MonoString* string = mono_string_new_len(mono_domain_get(), utf8, unsigned(length));
    return string != nullptr ? string : EmptyString();
}

int ScriptingStringLength(MonoString* string)
{
    return string != nullptr ? mono_string_length(string) : 0;
}

const uint16_t* ScriptingStringChars(MonoString* string)
{
    return string != nullptr ? reinterpret_cast<const uint16_t*>(mono_string_chars(string)) : nullptr;
}

bool ScriptingStringIsAscii(MonoString* string)
{
    const int length = ScriptingStringLength(string);
    const uint16_t* units = ScriptingStringChars(string);
    // A null string has length 0, so it counts as ASCII.
    for (int i = 0; i < length; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool ScriptingStringCopyAscii(MonoString* string, char* output)
{
    const int length = ScriptingStringLength(string);
    const uint16_t* units = ScriptingStringChars(string);
    for (int i = 0; i < length; ++i)
    {
        // On a non-ASCII unit the copy stops early and leaves the output partly written. No
        // terminator is ever written, so the output needs room for exactly the string's length.
        if (units[i] >= 128)
            return false;
        output[i] = char(units[i]);
    }
    return true;
}

std::string ScriptingStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = ScriptingStringLength(string);
    if (length <= kAsciiFastPathLimit)
    {
        char buffer[kAsciiFastPathLimit];
        // For example, "Player" (6 units, all below 128) is copied straight into the buffer with
        // no UTF-8 conversion. A string containing "é", or one over 256 units, falls through to
        // the runtime conversion below.
        if (ScriptingStringCopyAscii(string, buffer))
            return std::string(buffer, size_t(length));
    }
    MonoError error;
    mono_error_init(&error);
    char* utf8 = mono_string_to_utf8_checked(string, &error);
    // A failed conversion gives an empty std::string once the error has been released.
    if (!mono_error_ok(&error))
    {
        mono_error_cleanup(&error);
        return std::string();
    }
    std::string result = utf8 != nullptr ? utf8 : "";
    // The runtime-allocated buffer is freed after its contents are copied into the result.
    mono_free(utf8);
    return result;
}
