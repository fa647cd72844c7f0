// Pixel buffers in CPU memory and the GL textures over them.
#include "Classes/VideoTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>

#include "Classes/CorvaneRenderingSurface.h"
#include "Platform/Linux/DisplayBackend.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The status codes the cache reports with its failures.
const int kInvalidArgument = -6661;
const int kNoContext = -6660;

// GLES wants internal format and format to agree; BGRA pixels are stored as BGRA where the GL takes them.
GLenum StoredFormat(GLenum internalFormat, GLenum format)
{
    // With GL_EXT_texture_format_BGRA8888, both the internal format and the format are
    // GL_BGRA_EXT, which GLES needs to agree. In every other case the internal format given is
    // stored.
    if (format == GL_BGRA_EXT && HasGLExtension("GL_EXT_texture_format_BGRA8888"))
        return GL_BGRA_EXT;
    return internalFormat;
}

// When allocate is true, the storage is made with glTexImage2D. When it is false, the existing
// storage is overwritten, so a flush keeps the texture's name and size.
void Upload(VideoCacheTexture& texture, bool allocate)
{
    GLint previous = 0;
    // The 2D binding is saved here and restored at the end, so an upload leaves the caller's bound
    // texture in place.
    GLES_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
    GLES_CHK(glBindTexture(GL_TEXTURE_2D, texture.glName));
    const GLenum stored = StoredFormat(GL_RGBA, texture.format);
    const GLenum format = stored == GL_BGRA_EXT ? GL_BGRA_EXT : GL_RGBA;
    const uint8_t* pixels = texture.image->pixels.data();
    // A texture over part of the buffer: GLES 2 has no unpack row length, so its rows go one at a time.
    const bool wholeRows = texture.width == texture.image->width;
    // A texture over part of the buffer is allocated empty, with null data, and filled row by row
    // below.
    if (allocate)
        GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, stored, texture.width, texture.height, 0, format, texture.type,
                              wholeRows ? pixels : nullptr));
    if (wholeRows && !allocate)
        GLES_CHK(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, format, texture.type, pixels));
    // For a 40-wide buffer and a 25x12 texture, the stride is 160 bytes. Twelve calls each send 25
    // pixels from the start of row y, which is the top-left 25x12 block. Rows of 4-byte pixels
    // suit GL's default unpack alignment of 4.
    if (!wholeRows)
    {
        const size_t stride = size_t(texture.image->width) * 4;
        for (int y = 0; y < texture.height; ++y)
            GLES_CHK(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, texture.width, 1, format, texture.type,
                                     pixels + size_t(y) * stride));
    }
    GLES_CHK(glBindTexture(GL_TEXTURE_2D, GLuint(previous)));
}
// Every live cache, so that a texture released on its own leaves its cache's list.
std::vector<VideoTextureCache*>& LiveCaches()
{
    // This list is a function-local static made on first use. It holds raw pointers, added in
    // CreateTextureCache and removed in ReleaseTextureCache.
    static std::vector<VideoTextureCache*> caches;
    return caches;
}

// Each live cache's list is searched in turn. at is meaningful only when a cache is returned, and
// a texture that is in no list yields null.
VideoTextureCache* FindOwner(VideoCacheTexture* texture, std::vector<VideoCacheTexture*>::iterator& at)
{
    for (VideoTextureCache* cache : LiveCaches())
    {
        at = std::find(cache->textures.begin(), cache->textures.end(), texture);
        if (at != cache->textures.end())
            return cache;
    }
    return nullptr;
}
} // namespace

bool IsVideoTextureCacheAvailable()
{
    // This always returns true, so the availability checks below never return early.
    return true;
}

VideoTextureCache* CreateTextureCache()
{
    if (!IsVideoTextureCacheAvailable())
        return nullptr;
    // Without a current context there is no GL to make names in.
    if (GLContext::GetCurrent() == nullptr)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreate: %d", kNoContext);
        return nullptr;
    }
    VideoTextureCache* cache = new VideoTextureCache();
    LiveCaches().push_back(cache);
    return cache;
}

void FlushTextureCache(VideoTextureCache* cache)
{
    // Each texture is uploaded again, in list order, from its image's current pixels, so every
    // image must still be alive.
    if (cache == nullptr || !IsVideoTextureCacheAvailable())
        return;
    for (VideoCacheTexture* texture : cache->textures)
        Upload(*texture, false);
}

VideoCacheTexture* CreateTextureFromCache(VideoTextureCache* cache, VideoPixelBuffer* image, int width, int height,
                                          unsigned internalFormat, unsigned format, unsigned type)
{
    if (!IsVideoTextureCacheAvailable())
        return nullptr;
    (void)internalFormat;
    // A request is refused for a null cache or image, a size that is not positive, a size larger
    // than the image, or any type but unsigned bytes. For example, 9x8 over an 8x8 buffer fails on
    // width. The format is not checked.
    if (cache == nullptr || image == nullptr || width <= 0 || height <= 0 || width > image->width ||
        height > image->height || type != GL_UNSIGNED_BYTE)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", kInvalidArgument);
        return nullptr;
    }
    VideoCacheTexture* texture = new VideoCacheTexture();
    texture->image = image;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->type = type;
    GLES_CHK(glGenTextures(1, &texture->glName));
    // The texture is filled before it joins the cache's list.
    Upload(*texture, true);
    cache->textures.push_back(texture);
    return texture;
}

unsigned GetCacheTextureName(const VideoCacheTexture* texture)
{
    // Null gives 0, which GL never uses as a texture name.
    return texture != nullptr ? texture->glName : 0;
}

VideoPixelBuffer* CreatePixelBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    VideoPixelBuffer* buffer = new VideoPixelBuffer();
    buffer->width = width;
    buffer->height = height;
    // The buffer is zeroed at 4 bytes per pixel, so 40x30 gives 4800 bytes.
    buffer->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    return buffer;
}

CacheTargetTexture CreateCacheTargetTexture(VideoTextureCache* cache, int width, int height)
{
    // When the size is refused, the buffer is null, so CreateTextureFromCache also refuses with
    // its message and both members stay null.
    CacheTargetTexture result;
    result.pixelBuffer = CreatePixelBuffer(width, height);
    result.texture =
        CreateTextureFromCache(cache, result.pixelBuffer, width, height, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    return result;
}

void ReleaseCacheTexture(VideoCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    // Without a current context, the glDeleteTextures call is skipped.
    if (texture->glName != 0 && GLContext::GetCurrent() != nullptr)
        GLES_CHK(glDeleteTextures(1, &texture->glName));
    std::vector<VideoCacheTexture*>::iterator at;
    // A texture whose cache was already released is in no list and is only deleted.
    if (VideoTextureCache* owner = FindOwner(texture, at))
        owner->textures.erase(at);
    delete texture;
}

void ReleasePixelBuffer(VideoPixelBuffer* buffer)
{
    // Deleting null does nothing, which is how null is ignored here.
    delete buffer;
}

void ReleaseTextureCache(VideoTextureCache* cache)
{
    if (cache == nullptr)
        return;
    // ReleaseCacheTexture erases its texture from this list, so a range-for over the list would be
    // invalidated. Taking back() each time instead ends the loop when the list is empty.
    while (!cache->textures.empty())
        ReleaseCacheTexture(cache->textures.back());
    // The cache leaves the live list before it is freed, so FindOwner never reads a deleted cache.
    LiveCaches().erase(std::remove(LiveCaches().begin(), LiveCaches().end(), cache), LiveCaches().end());
    delete cache;
}
