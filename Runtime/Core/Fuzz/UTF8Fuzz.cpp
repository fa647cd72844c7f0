// UTF-8 from scripts and files: any bytes convert or are refused within the target's bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Core/Utilities/Word.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint16_t> units;
    if (ConvertUTF8StringToUTF16Array(text, units) && units.size() > text.size())
        __builtin_trap();
    ParseNumericVersion(text);
    int consumed = 0;
    StringToFloat(text.c_str(), &consumed);
    if (consumed < 0 || static_cast<size_t>(consumed) > text.size())
        __builtin_trap();
    return 0;
}
