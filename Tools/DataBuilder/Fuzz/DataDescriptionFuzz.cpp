// Descriptions are outside data: any text must build or be refused with a message, never crash; and whatever
// builds must dump and build again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Testing/ConsoleCapture.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilderJSON.h"

// The builder's classes are registered once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceConsole();
    RegisterDataBuilderClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> image;
    if (!BuildSerializedFileFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", image))
        return 0;
    OrderedJSON description;
    if (!DumpSerializedFileImage(image.data(), image.size(), "fuzz.assets", description))
        __builtin_trap();
    dynamic_array<uint8_t> again;
    if (!BuildSerializedFile(description, "dumped", again) || again.size() != image.size() ||
        (image.size() != 0 && std::memcmp(again.data(), image.data(), image.size()) != 0))
        __builtin_trap();
    return 0;
}
