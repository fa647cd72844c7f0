// Text, number, hexadecimal and version-number helpers.
#include "Runtime/Core/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
inline char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Casting to signed char makes bytes from 0x80 up negative, so they order before ASCII.
        signed char ca = static_cast<signed char>(FoldAscii(*a));
        signed char cb = static_cast<signed char>(FoldAscii(*b));
        // Stops at the first difference or at the shared terminator.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int StrCmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        signed char ca = static_cast<signed char>(*a);
        signed char cb = static_cast<signed char>(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    size_t prefixLength = strlen(prefix);
    // Comparing strlen(prefix) bytes stops at a shorter text's terminator, so "lib" does not begin
    // with "library"; an empty prefix always matches.
    return strncmp(text, prefix, prefixLength) == 0;
}

std::string ToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = FoldAscii(c);
    return result;
}

std::string StringConcat(const std::string& a, const std::string& b)
{
    return a + b;
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    // vsnprintf writes at most kFormatStringBufferSize - 1 characters plus the terminator, so
    // longer output is cut there. A negative result means an encoding error and yields an empty
    // string.
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::vector<std::string> Split(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Running i up to length inclusive treats the end as a separator, so the last piece is
    // flushed.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

long StringToInt(const char* text)
{
    // atol skips leading whitespace, reads an optional sign and digits, and returns 0 when no
    // digits follow.
    return atol(text);
}

std::string IntToString(int value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

// Reads an optional sign, digits and an optional fraction, with no exponent and no leading
// whitespace. consumed counts the sign and the dot even when no digit follows, so "+3." consumes 3
// and a lone "-" consumes 1.
float StringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }
    double value = 0.0;
    while (IsDigit(*p))
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (IsDigit(*p))
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(sign * value);
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    // High nibble first in lower case, two characters per byte.
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::string result(count * 2, '0');
    for (size_t i = 0; i < count; ++i)
    {
        result[i * 2] = kDigits[in[i] >> 4];
        result[i * 2 + 1] = kDigits[in[i] & 0xF];
    }
    return result;
}

bool HexStringToBytes(const char* text, size_t count, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    // Reads 2 * count characters of lower-case hex only; bytes before a bad character are already
    // written when it returns false.
    for (size_t i = 0; i < count; ++i)
    {
        int nibbles[2];
        for (int n = 0; n < 2; ++n)
        {
            char c = text[i * 2 + n];
            if (c >= '0' && c <= '9')
                nibbles[n] = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibbles[n] = c - 'a' + 10;
            else
                return false;
        }
        bytes[i] = static_cast<unsigned char>((nibbles[0] << 4) | nibbles[1]);
    }
    return true;
}

bool YesNoToBool(const std::string& value, bool defaultValue)
{
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

// Packs a version into nibbles: major tens, major units, minor, patch, release kind, then three
// decimal revision digits. Example: "3.5.7a123" gives 3, 5, 7, kind 4, then 1, 2, 3, so
// 0x03574123. Kinds order d, a, b, then f or r, so packed values compare like versions.
uint32_t ParseNumericVersion(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    const char* p = text;
    uint32_t majorTens = 0, majorUnits = 0, minor = 0, patch = 0, kind = 0, revision = 0;

    if (IsDigit(p[0]) && IsDigit(p[1]))
    {
        majorTens = p[0] - '0';
        majorUnits = p[1] - '0';
        p += 2;
    }
    else if (IsDigit(p[0]))
    {
        majorUnits = p[0] - '0';
        p += 1;
    }
    else
    {
        return 0;
    }
    // Minor and patch take one digit each, so "4.10" keeps minor 1 and the leftover "0" leaves
    // kind 0.
    if (p[0] == '.' && IsDigit(p[1]))
    {
        minor = p[1] - '0';
        p += 2;
        if (p[0] == '.' && IsDigit(p[1]))
        {
            patch = p[1] - '0';
            p += 2;
        }
    }

    if (*p == '\0')
    {
        // No suffix ranks as a final release.
        kind = 8;
    }
    else if (IsLetter(*p))
    {
        switch (*p)
        {
            case 'a': case 'A': kind = 4; break;
            case 'b': case 'B': kind = 6; break;
            case 'd': case 'D': kind = 2; break;
            case 'f': case 'F': case 'r': case 'R': kind = 8; break;
            default: kind = 0; break;
        }
        ++p;
        // At most three revision digits are read, matching the three nibbles they fill.
        for (int digits = 0; digits < 3 && IsDigit(*p); ++digits, ++p)
            revision = revision * 10 + (*p - '0');
    }

    return (majorTens << 28) | (majorUnits << 24) | (minor << 20) | (patch << 16) | (kind << 12) |
           ((revision / 100) << 8) | (((revision / 10) % 10) << 4) | (revision % 10);
}
