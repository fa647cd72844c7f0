// The video texture cache on llvmpipe: BGRA pixel buffers uploaded as GL textures of their size and of a part of
// it, new pixels after a flush, a size change, refusals with their messages, and releases in either order.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

#include "Classes/Tests/MainDisplayFixture.h"
#include "Classes/VideoTextureCache.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// Each pixel's BGRA bytes from its position, so a shifted or swapped upload shows.
void FillPattern(VideoPixelBuffer& buffer, int salt)
{
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x)
        {
            uint8_t* bgra = &buffer.pixels[(size_t(y) * size_t(buffer.width) + size_t(x)) * 4];
            bgra[0] = uint8_t(x * 7 + salt);  // blue
            bgra[1] = uint8_t(y * 13 + salt); // green
            bgra[2] = uint8_t(x + y + salt);  // red
            bgra[3] = 255;
        }
}

// The texture's texels as RGBA, read through a framebuffer; row y of the result is row y of the upload.
std::vector<uint8_t> ReadTexture(unsigned texture, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return rgba;
}

// Every texel of the texture against the buffer's pixel at the same place, red and blue swapped back.
void ExpectTextureShowsBuffer(unsigned texture, int width, int height, const VideoPixelBuffer& buffer)
{
    const std::vector<uint8_t> rgba = ReadTexture(texture, width, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* texel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const uint8_t* bgra = &buffer.pixels[(size_t(y) * size_t(buffer.width) + size_t(x)) * 4];
            if (texel[0] != bgra[2] || texel[1] != bgra[1] || texel[2] != bgra[0] || texel[3] != bgra[3])
                ++wrong;
        }
    EXPECT_EQ(0, wrong) << "texels differ from the pixel buffer in a " << width << "x" << height << " texture";
}

class VideoTextureCacheTest : public MainDisplaySurface
{
  protected:
    void SetUp() override
    {
        MainDisplaySurface::SetUp();
        ASSERT_TRUE(surface->context->MakeCurrent());
        cache = CreateTextureCache();
        ASSERT_NE(nullptr, cache);
    }
    void TearDown() override
    {
        ReleaseTextureCache(cache);
        MainDisplaySurface::TearDown();
    }
    VideoTextureCache* cache = nullptr;
};
} // namespace

TEST_F(VideoTextureCacheTest, BGRABuffersOfEverySizeUploadAsTheirPixels)
{
    const struct
    {
        int w, h;
    } sizes[] = {{1, 1}, {3, 5}, {64, 64}, {33, 17}, {127, 2}};
    for (const auto& size : sizes)
    {
        VideoPixelBuffer* buffer = CreatePixelBuffer(size.w, size.h);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(size_t(size.w) * size_t(size.h) * 4, buffer->pixels.size());
        EXPECT_TRUE(buffer->openGLESCompatibility);
        FillPattern(*buffer, size.w);
        VideoCacheTexture* texture =
            CreateTextureFromCache(cache, buffer, size.w, size.h, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
        ASSERT_NE(nullptr, texture);
        ASSERT_NE(0u, GetCacheTextureName(texture));
        ExpectTextureShowsBuffer(GetCacheTextureName(texture), size.w, size.h, *buffer);
        ReleaseCacheTexture(texture);
        ReleasePixelBuffer(buffer);
    }
    EXPECT_TRUE(cache->textures.empty());
}

TEST_F(VideoTextureCacheTest, TextureOfPartOfABufferShowsThatPart)
{
    VideoPixelBuffer* buffer = CreatePixelBuffer(40, 30);
    FillPattern(*buffer, 0);
    VideoCacheTexture* texture = CreateTextureFromCache(cache, buffer, 25, 12, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    ASSERT_NE(nullptr, texture);
    ExpectTextureShowsBuffer(GetCacheTextureName(texture), 25, 12, *buffer);
    // A flush brings the same part up to date.
    FillPattern(*buffer, 90);
    FlushTextureCache(cache);
    ExpectTextureShowsBuffer(GetCacheTextureName(texture), 25, 12, *buffer);
    ReleasePixelBuffer(buffer);
}

TEST_F(VideoTextureCacheTest, FlushUploadsNewPixelsAndASizeChangeMakesANewTexture)
{
    VideoPixelBuffer* small = CreatePixelBuffer(16, 8);
    FillPattern(*small, 1);
    VideoCacheTexture* first = CreateTextureFromCache(cache, small, 16, 8, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    ASSERT_NE(nullptr, first);
    FillPattern(*small, 77);
    FlushTextureCache(cache);
    ExpectTextureShowsBuffer(GetCacheTextureName(first), 16, 8, *small);
    // The video's size changes: a new buffer and texture, the old ones released.
    VideoPixelBuffer* large = CreatePixelBuffer(50, 20);
    FillPattern(*large, 3);
    VideoCacheTexture* second = CreateTextureFromCache(cache, large, 50, 20, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    ASSERT_NE(nullptr, second);
    const unsigned firstName = GetCacheTextureName(first);
    ReleaseCacheTexture(first);
    ReleasePixelBuffer(small);
    EXPECT_FALSE(glIsTexture(firstName));
    ASSERT_EQ(1u, cache->textures.size());
    FillPattern(*large, 200);
    FlushTextureCache(cache);
    ExpectTextureShowsBuffer(GetCacheTextureName(second), 50, 20, *large);
    ReleasePixelBuffer(large);
}

TEST_F(VideoTextureCacheTest, UnfitRequestsAreRefusedWithTheMessage)
{
    VideoPixelBuffer* buffer = CreatePixelBuffer(8, 8);
    ConsoleCapture capture;
    EXPECT_EQ(nullptr, CreateTextureFromCache(cache, buffer, 9, 8, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE));
    EXPECT_EQ(nullptr, CreateTextureFromCache(cache, buffer, 8, 0, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE));
    EXPECT_EQ(nullptr, CreateTextureFromCache(cache, nullptr, 8, 8, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE));
    EXPECT_EQ(nullptr, CreateTextureFromCache(nullptr, buffer, 8, 8, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE));
    EXPECT_EQ(nullptr, CreateTextureFromCache(cache, buffer, 8, 8, GL_RGBA, GL_BGRA_EXT, GL_FLOAT));
    EXPECT_EQ(5, ConsoleCapture::Count("Error at CVOpenGLESTextureCacheCreateTextureFromImage: "));
    EXPECT_EQ(nullptr, CreatePixelBuffer(0, 4));
    EXPECT_EQ(nullptr, CreatePixelBuffer(4, -1));
    EXPECT_EQ(0u, GetCacheTextureName(nullptr));
    CacheTargetTexture target = CreateCacheTargetTexture(cache, 0, 4);
    EXPECT_EQ(nullptr, target.texture);
    EXPECT_EQ(nullptr, target.pixelBuffer);
    // Without a context there is no cache.
    GLContext::ClearCurrent();
    capture.Clear();
    EXPECT_EQ(nullptr, CreateTextureCache());
    EXPECT_EQ(1, ConsoleCapture::Count("Error at CVOpenGLESTextureCacheCreate: "));
    surface->context->MakeCurrent();
    ReleasePixelBuffer(buffer);
}

TEST_F(VideoTextureCacheTest, ReleasingTheCacheDeletesItsTextures)
{
    VideoPixelBuffer* buffer = CreatePixelBuffer(4, 4);
    VideoTextureCache* other = CreateTextureCache();
    VideoCacheTexture* a = CreateTextureFromCache(other, buffer, 4, 4, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    VideoCacheTexture* b = CreateTextureFromCache(other, buffer, 2, 2, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    const unsigned nameA = GetCacheTextureName(a), nameB = GetCacheTextureName(b);
    // One texture released on its own leaves the cache's list; the cache then releases the other.
    ReleaseCacheTexture(a);
    ReleaseTextureCache(other);
    EXPECT_FALSE(glIsTexture(nameA));
    EXPECT_FALSE(glIsTexture(nameB));
    // Null is ignored everywhere.
    ReleaseCacheTexture(nullptr);
    ReleasePixelBuffer(nullptr);
    ReleaseTextureCache(nullptr);
    FlushTextureCache(nullptr);
    ReleasePixelBuffer(buffer);
}
