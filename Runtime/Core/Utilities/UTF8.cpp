/*
 * Converts UTF-8 bytes to UTF-16 units one sequence at a time. The lead byte gives the sequence
 * length, and the sequence is checked strictly, decoded, and written as one unit or a surrogate
 * pair. The unit function stops at the first problem and reports where it stopped. The two
 * wrappers turn that into success or failure, treating a cut-off tail as success.
 */
#include "Runtime/Core/Utilities/UTF8.h"

namespace
{
int TrailingBytesFor(uint8_t lead)
{
    // ASCII and continuation bytes both report no trailing bytes; a bare continuation byte is then
    // refused by IsWellFormed.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

bool IsWellFormed(const uint8_t* sequence, int length)
{
    if (length > 4)
        return false;
    const uint8_t lead = sequence[0];
    for (int i = length - 1; i >= 1; --i)
    {
        uint8_t byte = sequence[i];
        if (byte < 0x80 || byte > 0xBF)
            return false;
        if (i == 1)
        {
            switch (lead)
            {
                // These second-byte limits refuse overlong forms (after 0xE0 and 0xF0), surrogates
                // (after 0xED) and values above 0x10FFFF (after 0xF4).
                case 0xE0: if (byte < 0xA0) return false; break;
                case 0xED: if (byte > 0x9F) return false; break;
                case 0xF0: if (byte < 0x90) return false; break;
                case 0xF4: if (byte > 0x8F) return false; break;
                default: break;
            }
        }
    }
    // 0xC0 and 0xC1 could only start overlong two-byte forms.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}
} // namespace

UTF8ConversionStatus ConvertUTF8ToUTF16Units(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                             uint16_t* targetEnd)
{
    const uint8_t* in = *source;
    uint16_t* out = *target;
    UTF8ConversionStatus status = kUTF8ConversionDone;
    while (in < sourceEnd)
    {
        const int trailing = TrailingBytesFor(*in);
        // This is checked before well-formedness, so a short sequence at the end is reported as
        // exhausted even if its bytes are also bad.
        if (trailing >= sourceEnd - in)
        {
            status = kUTF8SourceExhausted;
            break;
        }
        if (!IsWellFormed(in, trailing + 1))
        {
            status = kUTF8SourceIllegal;
            break;
        }
        // Example: 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        uint32_t codePoint = trailing == 0 ? in[0]
                             : trailing == 1 ? (in[0] & 0x1Fu)
                             : trailing == 2 ? (in[0] & 0x0Fu)
                                             : (in[0] & 0x07u);
        for (int i = 1; i <= trailing; ++i)
            codePoint = (codePoint << 6) | (in[i] & 0x3Fu);

        if (codePoint <= 0xFFFF)
        {
            if (out >= targetEnd)
            {
                status = kUTF8TargetExhausted;
                break;
            }
            *out++ = static_cast<uint16_t>(codePoint);
        }
        else
        {
            if (targetEnd - out < 2)
            {
                status = kUTF8TargetExhausted;
                break;
            }
            codePoint -= 0x10000;
            *out++ = static_cast<uint16_t>(codePoint / 0x400 + 0xD800);
            *out++ = static_cast<uint16_t>((codePoint & 0x3FF) | 0xDC00);
        }
        in += trailing + 1;
    }
    *source = in;
    *target = out;
    return status;
}

bool ConvertUTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* target, size_t& unitCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* out = target;
    // Every unit takes at least one byte, so a target of byteCount units never runs out.
    UTF8ConversionStatus status = ConvertUTF8ToUTF16Units(&source, source + byteCount, &out, target + byteCount);
    if (status == kUTF8SourceIllegal)
    {
        unitCount = 0;
        return false;
    }
    unitCount = static_cast<size_t>(out - target);
    return true;
}

bool ConvertUTF8StringToUTF16Array(const std::string& text, std::vector<uint16_t>& units)
{
    units.resize(text.size());
    size_t count = 0;
    bool ok = ConvertUTF8ToUTF16(text.data(), text.size(), units.data(), count);
    units.resize(count);
    return ok;
}
