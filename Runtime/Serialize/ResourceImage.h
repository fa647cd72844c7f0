// Side files of a serialized file whose bytes some classes reference instead of storing them inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/NonCopyable.h"

// Which of a file's three resource images a transfer takes its next array from. The suffixes are joined to the
// serialized file's path with a dot, in this order.
enum ActiveResourceImage
{
    kResourceImageInactive = -1,
    kGPUResourceImage = 0,      // "resG", read into memory whole
    kResourceImage = 1,         // "res", read into memory whole
    kStreamingResourceImage = 2, // "resS", only its path is kept; the owner streams from it later
    kResourceImageCount = 3
};

extern const char* const kResourceImageSuffixes[kResourceImageCount];

class ResourceImage : public NonCopyable
{
public:
    // Streamed images keep the path only; the others read the whole file into memory.
    ResourceImage(const std::string& path, bool streamed);

    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }

private:
    dynamic_array<uint8_t> m_Data;
    size_t m_Size = 0;
    std::string m_Path;
    bool m_Streamed;
};

// The images of one serialized file, not owned (the serialized file owns them). Any slot may be empty.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

// Where streamed data lives: read later by its owner (streamed audio clips).
struct StreamedResource
{
    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
};
