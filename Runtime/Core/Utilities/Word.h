// Text helpers used across the engine: ASCII case-insensitive comparison, prefixes, formatting, splitting,
// number parsing and printing, hexadecimal conversion, yes/no values and packed version numbers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Compares with A-Z folded to a-z only; the result is the difference of the first differing (folded) characters
// taken as signed 8-bit values, 0 when equal.
int StrICmp(const char* a, const char* b);
int StrCmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

bool BeginsWith(const char* text, const char* prefix);
inline bool BeginsWith(const std::string& text, const std::string& prefix) { return BeginsWith(text.c_str(), prefix.c_str()); }

std::string ToLower(const std::string& text);
std::string StringConcat(const std::string& a, const std::string& b);

// printf formatting through a 10240-byte buffer: longer results are cut to 10239 characters.
enum { kFormatStringBufferSize = 10240 };
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// The non-empty pieces between separator characters, in order.
std::vector<std::string> Split(const char* text, size_t length, char separator);
inline std::vector<std::string> Split(const std::string& text, char separator) { return Split(text.data(), text.size(), separator); }

long StringToInt(const char* text);
std::string IntToString(int value);
// Optional sign, digits, optional '.' and digits; no exponent. consumed receives the characters used.
float StringToFloat(const char* text, int* consumed = nullptr);

std::string BytesToHexString(const void* bytes, size_t count);
// Reads count pairs of [0-9a-f]; false (and out untouched past the failure) when a character is not a hex digit.
bool HexStringToBytes(const char* text, size_t count, void* out);

// "yes" is true, "no" is false, anything else (a missing value, "YES") is the default: how yes/no settings and
// preferences are stored.
bool YesNoToBool(const std::string& value, bool defaultValue);
inline const char* BoolToYesNo(bool value) { return value ? "yes" : "no"; }

// Packs "major[.minor[.patch[letter[revision]]]]" into binary-coded decimal fields ("4.3.4f1" -> 0x04348001).
uint32_t ParseNumericVersion(const char* text);
inline uint32_t ParseNumericVersion(const std::string& text) { return ParseNumericVersion(text.c_str()); }
