// The preferences file is outside data: any bytes must load or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserDefaults defaults;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (defaults.Deserialize(text, error))
    {
        // What loads must write back to something that loads to the same keys.
        UserDefaults again;
        if (!again.Deserialize(defaults.Serialize(), error) || again.Keys() != defaults.Keys())
            __builtin_trap();
    }
    return 0;
}
