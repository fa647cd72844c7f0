// Resource images: side files loaded whole into memory, or only named when streamed.
#include "Runtime/Serialize/ResourceImage.h"

#include <cstdio>
#include <filesystem>

#include "Runtime/Core/Logging/LogAssert.h"

const char* const kResourceImageSuffixes[kResourceImageCount] = {"resG", "res", "resS"};

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Data(kMemResource), m_Path(path), m_Streamed(streamed)
{
    std::error_code error;
    uintmax_t length = std::filesystem::file_size(path, error);
    m_Size = error ? 0 : static_cast<size_t>(length);
    if (streamed)
        return;

    m_Data.resize_initialized(m_Size, 0);
    size_t arrived = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        arrived = std::fread(m_Data.data(), 1, m_Size, file);
        std::fclose(file);
    }
    // The partly filled buffer is kept (the tail stays zero), as the loader expects an image of the stated size.
    if (arrived != m_Size)
        ErrorString("Resource image couldn't be loaded completely");
}
