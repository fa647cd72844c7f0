// UTF-8 to UTF-16 conversion (surrogate pairs for code points above 0xFFFF), strict about well-formed input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum UTF8ConversionStatus
{
    kUTF8ConversionDone = 0,
    kUTF8SourceExhausted = 1, // the source ends inside a sequence; that sequence is left unconsumed
    kUTF8TargetExhausted = 2, // no room for the next unit(s); that sequence is left unconsumed
    kUTF8SourceIllegal = 3,   // an ill-formed sequence at the source position
};

// Converts from *source up to sourceEnd into *target up to targetEnd; both positions are written back.
UTF8ConversionStatus ConvertUTF8ToUTF16Units(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                             uint16_t* targetEnd);

// target must hold at least byteCount units. False with unitCount 0 for ill-formed input; a sequence cut off by
// the end of the input is dropped and the rest converted.
bool ConvertUTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* target, size_t& unitCount);
bool ConvertUTF8StringToUTF16Array(const std::string& text, std::vector<uint16_t>& units);
