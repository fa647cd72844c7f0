// An OpenGL ES 2.0 context on Mesa with no display server: a surfaceless EGL display and a pbuffer surface.
// Used by the headless player and by every test that draws.
#pragma once

#include <string>

class HeadlessGLContext
{
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Creates the display, an RGBA8888 + depth 24 configuration, a pbuffer of the given size and an ES 2 context,
    // and makes them current on the calling thread. On failure returns false and Error() says which step failed.
    bool Create(int width, int height);
    void Destroy();

    bool IsCreated() const { return m_Context != nullptr; }
    const std::string& Error() const { return m_Error; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // The GL extension string check the device code needs (EGL hands out pointers even for absent extensions).
    static bool HasGLExtension(const char* name);

private:
    void* m_Display = nullptr;
    void* m_Surface = nullptr;
    void* m_Context = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    std::string m_Error;
};
