// The window back end: the X server connection, one X11 window per layer at the screen's size, an EGL window
// surface as its drawable (framebuffer 0 of the context bound to it), presented by eglSwapBuffers.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "Platform/Linux/DisplayBackend.h"
#include "Platform/Linux/EGLConnection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

bool OpenXDisplay(void*& xDisplay, std::string& error)
{
    const char* name = getenv("DISPLAY");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        // The DISPLAY value is read only for this message; XOpenDisplay(nullptr) consults it
        // itself.
        error = FormatString("-window needs an X server, and none answers at DISPLAY '%s' (run it under xvfb-run, or "
                             "leave out -window for the headless display)",
                             name != nullptr ? name : "");
        return false;
    }
    // On success the caller owns the connection and releases it with CloseXDisplay.
    xDisplay = display;
    return true;
}

void CloseXDisplay(void* xDisplay)
{
    XCloseDisplay(static_cast<Display*>(xDisplay));
}

// Draws straight into its window's default framebuffer through the shared EGL connection; the
// constructor turns frame capture off, so PresentRenderbuffer reads pixels back only when capture
// is turned on again or a frame folder is set.
class WindowDisplayLayer : public DisplayLayer
{
  public:
    WindowDisplayLayer(int width, int height) : DisplayLayer(width, height) { m_CaptureFrames = false; }
    ~WindowDisplayLayer() override;
    bool Open();

    bool DrawsToDefaultFramebuffer() const override { return true; }
    bool AttachContext(GLContext* context) override;
    bool StorageFromDrawable(unsigned renderbuffer, unsigned colorFormat) override;
    void ReleaseDrawableStorage(unsigned renderbuffer) override { (void)renderbuffer; }
    bool PresentRenderbuffer(unsigned renderbuffer) override;
    bool ReadWindowImage(std::vector<uint8_t>& rgba, int& width, int& height) override;

  private:
    // 0 and EGL_NO_SURFACE mean "not created"; the destructor releases only what was created.
    Window m_Window = 0;
    EGLSurface m_Surface = EGL_NO_SURFACE;
};

DisplayLayer* CreateWindowDisplayLayer(int width, int height)
{
    WindowDisplayLayer* layer = new WindowDisplayLayer(width, height);
    // The destructor releases whatever Open had created before failing.
    if (!layer->Open())
    {
        delete layer;
        return nullptr;
    }
    return layer;
}

bool WindowDisplayLayer::Open()
{
    EGLConnection* connection = GetEGLConnection();
    // A connection without an X display (the headless one) cannot host a window; this fails
    // without a message.
    if (connection == nullptr || connection->xDisplay == nullptr)
        return false;
    Display* display = static_cast<Display*>(connection->xDisplay);
    const int screen = DefaultScreen(display);
    // A borderless window at the layer's size, with black border and background.
    m_Window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(m_Width), unsigned(m_Height), 0,
                                   BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, m_Window, "Corvane");
    // Only structure events are selected, so the MapNotify below is delivered.
    XSelectInput(display, m_Window, StructureNotifyMask);
    XMapWindow(display, m_Window);
    // Drawing before the window is mapped would be lost.
    XEvent event;
    // Blocks, discarding every other event, until this window's MapNotify arrives.
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify || event.xmap.window != m_Window);

    // On the X11 platform the native window is passed as a pointer to the Window id; the shared
    // config lets any context created with it draw here.
    m_Surface = eglCreatePlatformWindowSurface(static_cast<EGLDisplay>(connection->display),
                                               static_cast<EGLConfig>(connection->config), &m_Window, nullptr);
    if (m_Surface == EGL_NO_SURFACE)
    {
        ErrorString(FormatString("DisplayLayer: eglCreatePlatformWindowSurface failed (0x%04X)", eglGetError()));
        return false;
    }
    return true;
}

WindowDisplayLayer::~WindowDisplayLayer()
{
    EGLConnection* connection = GetEGLConnection();
    if (connection == nullptr)
        return;
    if (m_Surface != EGL_NO_SURFACE)
    {
        // A context still bound to the surface would keep it alive past the window.
        GLContext* current = GLContext::GetCurrent();
        // Only a context whose draw surface is this one is unbound.
        if (current != nullptr && eglGetCurrentSurface(EGL_DRAW) == m_Surface)
            GLContext::ClearCurrent();
        eglDestroySurface(static_cast<EGLDisplay>(connection->display), m_Surface);
    }
    if (m_Window != 0)
    {
        XDestroyWindow(static_cast<Display*>(connection->xDisplay), m_Window);
        // XSync makes the server carry out the destroy before the layer is gone.
        XSync(static_cast<Display*>(connection->xDisplay), False);
    }
}

bool WindowDisplayLayer::AttachContext(GLContext* context)
{
    if (context == nullptr)
        return false;
    // Only the surface is recorded in the context; no GL or EGL call is made here.
    context->m_DrawSurface = m_Surface;
    return true;
}

bool WindowDisplayLayer::StorageFromDrawable(unsigned renderbuffer, unsigned colorFormat)
{
    (void)renderbuffer;
    (void)colorFormat;
    // The window's drawable is framebuffer 0: no renderbuffer takes its storage.
    return true;
}

bool WindowDisplayLayer::PresentRenderbuffer(unsigned renderbuffer)
{
    (void)renderbuffer;
    EGLConnection* connection = GetEGLConnection();
    if (connection == nullptr)
        return false;
    bool captured = true;
    // The frame is read from framebuffer 0 before the swap, because the back buffer's contents are
    // not kept across eglSwapBuffers; the caller's framebuffer binding is restored afterwards.
    if (m_CaptureFrames || !m_FrameFolder.empty())
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        captured = CaptureFrame(m_Width, m_Height);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
    if (!eglSwapBuffers(static_cast<EGLDisplay>(connection->display), m_Surface))
    {
        ErrorString(FormatString("DisplayLayer: eglSwapBuffers failed (0x%04X)", eglGetError()));
        // A failed swap answers false even when the capture succeeded, and does not count as a
        // present.
        return false;
    }
    ++m_PresentCount;
    return captured;
}

bool WindowDisplayLayer::ReadWindowImage(std::vector<uint8_t>& rgba, int& width, int& height)
{
    EGLConnection* connection = GetEGLConnection();
    if (connection == nullptr)
        return false;
    Display* display = static_cast<Display*>(connection->xDisplay);
    // XSync waits until the server has handled the earlier requests, so the image holds the last
    // presented frame.
    XSync(display, False);
    XImage* image = XGetImage(display, m_Window, 0, 0, unsigned(m_Width), unsigned(m_Height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    width = m_Width;
    height = m_Height;
    rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Each channel is masked, then shifted down by its mask's lowest set bit: with
            // red_mask 0xFF0000 the shift is 16, so pixel 0x3366CC gives red 0x33. Rows come out
            // top row first and alpha is always 255.
            out[0] = uint8_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = uint8_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = uint8_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return true;
}
