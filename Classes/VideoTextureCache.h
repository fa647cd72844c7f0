// The video texture cache the rendering surface, video playback and camera capture share: pixel buffers in CPU
// memory (32-bit BGRA) wrapped as GL textures that the cache brings up to date with glTexSubImage2D when flushed;
// there is no zero-copy sharing on this GL. Main thread only, with the main display's context current.
#pragma once

#include <cstdint>
#include <vector>

struct VideoPixelBuffer
{
    int width = 0;
    int height = 0;
    // BGRA, rows top to bottom, width * 4 bytes each.
    std::vector<uint8_t> pixels;
    bool openGLESCompatibility = true;
};

struct VideoCacheTexture
{
    unsigned glName = 0;
    VideoPixelBuffer* image = nullptr;
    int width = 0;
    int height = 0;
    unsigned format = 0;
    unsigned type = 0;
};

struct VideoTextureCache
{
    std::vector<VideoCacheTexture*> textures;
};

// The cache checks of the system version: this system counts as iOS 5.0 or later.
bool IsVideoTextureCacheAvailable();
// A cache for the main display's context; null (after "Error at CVOpenGLESTextureCacheCreate: %d") without one.
VideoTextureCache* CreateTextureCache();
// Uploads the current pixels of every texture made from the cache; nothing for null.
void FlushTextureCache(VideoTextureCache* cache);
// A 2D GL texture over the image; null after "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d" when
// the image does not fit the request. The image must outlive the texture.
VideoCacheTexture* CreateTextureFromCache(VideoTextureCache* cache, VideoPixelBuffer* image, int width, int height,
                                          unsigned internalFormat, unsigned format, unsigned type);
unsigned GetCacheTextureName(const VideoCacheTexture* texture);
// A 32-bit BGRA buffer of that size (made whatever the system version); null for a size that is not one.
VideoPixelBuffer* CreatePixelBuffer(int width, int height);
struct CacheTargetTexture
{
    VideoCacheTexture* texture = nullptr;
    VideoPixelBuffer* pixelBuffer = nullptr;
};
// A pixel buffer of that size wrapped as a texture (internal format RGBA, format BGRA, unsigned bytes).
CacheTargetTexture CreateCacheTargetTexture(VideoTextureCache* cache, int width, int height);

// Releases (null is ignored): a texture deletes its GL name and leaves the cache; a cache releases its textures.
void ReleaseCacheTexture(VideoCacheTexture* texture);
void ReleasePixelBuffer(VideoPixelBuffer* buffer);
void ReleaseTextureCache(VideoTextureCache* cache);
