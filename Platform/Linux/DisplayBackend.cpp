// The display back end's common part and the headless back end: the EGL connection (surfaceless Mesa, or on the X
// server for the window back end), contexts, and the headless layer whose drawable is a renderbuffer that presents
// read back. The window layer is in WindowDisplayLayer.cpp.
#include "Platform/Linux/DisplayBackend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "Platform/Linux/EGLConnection.h"
#include "Platform/Linux/PNGFrameWriter.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// The X side of the window back end (WindowDisplayLayer.cpp).
bool OpenXDisplay(void*& xDisplay, std::string& error);
void CloseXDisplay(void* xDisplay);
DisplayLayer* CreateWindowDisplayLayer(int width, int height);

namespace
{
// Main thread only.
EGLConnection g_Connection;
// GetEGLConnection, GLContext::Create, the context methods and DisplayLayer::Create all check this
// flag before using g_Connection.
bool g_Open = false;
DisplayBackendSettings g_Settings;
// Holds the context this code last made current. GetCurrent returns it without asking EGL, so it
// is reset wherever this code releases the current context.
GLContext* g_CurrentContext = nullptr;

// Asks for a single configuration matching every attribute. A false result, or a count of 0, means
// the display offers none.
bool ChooseConfig(EGLDisplay display, EGLint surfaceTypes, EGLConfig& config)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 surfaceTypes,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_STENCIL_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, attributes, &config, 1, &count) && count >= 1;
}

// A headless layer: the drawable is whatever storage the surface's colour renderbuffer gets, at the layer's size.
class HeadlessDisplayLayer : public DisplayLayer
{
  public:
    HeadlessDisplayLayer(int width, int height) : DisplayLayer(width, height) {}
};
} // namespace

EGLConnection* GetEGLConnection()
{
    // Null while the back end is closed, so callers cannot use a terminated display.
    return g_Open ? &g_Connection : nullptr;
}

bool OpenDisplayBackend(const DisplayBackendSettings& settings, std::string& error)
{
    // Closing first makes a second call replace the connection. If this call then fails, the back
    // end stays closed rather than keeping the old connection.
    CloseDisplayBackend();
    if (settings.screenWidth <= 0 || settings.screenHeight <= 0)
    {
        error = FormatString("the screen size %dx%d is not a size", settings.screenWidth, settings.screenHeight);
        return false;
    }
    // eglGetPlatformDisplayEXT is an extension function, so it is looked up at run time. Without
    // it neither back end can choose its platform.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        error = "EGL has no platform displays (eglGetPlatformDisplayEXT)";
        return false;
    }
    // Everything is built in this local connection, and the globals are assigned only at the end,
    // so each failure path has to release by hand what it has opened so far.
    EGLConnection connection;
    EGLDisplay display = EGL_NO_DISPLAY;
    if (settings.kind == kDisplayBackendWindow)
    {
        if (!OpenXDisplay(connection.xDisplay, error))
            return false;
        display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, connection.xDisplay, nullptr);
    }
    else
    {
        // The surfaceless Mesa platform needs no display server, which lets the headless back end
        // run without X.
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        error = FormatString("no EGL display for the %s back end (0x%04X)",
                             settings.kind == kDisplayBackendWindow ? "window" : "headless", eglGetError());
        if (connection.xDisplay != nullptr)
            CloseXDisplay(connection.xDisplay);
        return false;
    }
    connection.display = display;
    // Window layers need window surfaces as well as pbuffers; headless layers need only pbuffers.
    const EGLint surfaceTypes =
        settings.kind == kDisplayBackendWindow ? (EGL_WINDOW_BIT | EGL_PBUFFER_BIT) : EGL_PBUFFER_BIT;
    EGLConfig config = nullptr;
    const char* clientExtensions = eglQueryString(display, EGL_EXTENSIONS);
    // Surfaceless contexts are required on both back ends: MakeCurrent binds EGL_NO_SURFACE for
    // any context without a window surface, and headless layers draw only into renderbuffers.
    if (!ChooseConfig(display, surfaceTypes, config) || clientExtensions == nullptr ||
        strstr(clientExtensions, "EGL_KHR_surfaceless_context") == nullptr)
    {
        error = "no OpenGL ES 2 configuration with RGBA8888, depth 24 and surfaceless contexts";
        eglTerminate(display);
        if (connection.xDisplay != nullptr)
            CloseXDisplay(connection.xDisplay);
        return false;
    }
    connection.config = config;
    // Contexts made by eglCreateContext then use OpenGL ES rather than the default API.
    eglBindAPI(EGL_OPENGL_ES_API);
    g_Connection = connection;
    g_Settings = settings;
    g_Open = true;
    return true;
}

void CloseDisplayBackend()
{
    if (!g_Open)
        return;
    // Releases the current context before terminating the display and clears g_CurrentContext to
    // match.
    eglMakeCurrent(g_Connection.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    g_CurrentContext = nullptr;
    eglTerminate(g_Connection.display);
    if (g_Connection.xDisplay != nullptr)
        CloseXDisplay(g_Connection.xDisplay);
    g_Connection = EGLConnection();
    g_Open = false;
}

bool IsDisplayBackendOpen()
{
    return g_Open;
}

const DisplayBackendSettings& GetDisplayBackendSettings()
{
    return g_Settings;
}

// ---------------------------------------------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------------------------------------------

GLContext* GLContext::Create(GLContext* share)
{
    if (!g_Open)
    {
        ErrorString("GLContext: the display back end is not open");
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // A share context makes the new context share textures and buffers with it.
    EGLContext shareContext = share != nullptr ? static_cast<EGLContext>(share->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(g_Connection.display, g_Connection.config, shareContext, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        ErrorString(FormatString("GLContext: eglCreateContext failed (0x%04X)", eglGetError()));
        return nullptr;
    }
    GLContext* created = new GLContext();
    created->m_Context = context;
    return created;
}

GLContext::~GLContext()
{
    // Once the back end is closed, the display has been terminated and there is nothing to destroy
    // the context on, so the destructor does nothing.
    if (!g_Open)
        return;
    // Releasing first keeps g_CurrentContext from pointing at a deleted context.
    if (g_CurrentContext == this)
        ClearCurrent();
    eglDestroyContext(g_Connection.display, static_cast<EGLContext>(m_Context));
}

bool GLContext::MakeCurrent()
{
    if (!g_Open)
        return false;
    // Unbound contexts use EGL_NO_SURFACE, which the surfaceless-context check in
    // OpenDisplayBackend allows.
    EGLSurface surface = m_DrawSurface != nullptr ? static_cast<EGLSurface>(m_DrawSurface) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(g_Connection.display, surface, surface, static_cast<EGLContext>(m_Context)))
    {
        ErrorString(FormatString("GLContext: eglMakeCurrent failed (0x%04X)", eglGetError()));
        return false;
    }
    g_CurrentContext = this;
    return true;
}

GLContext* GLContext::GetCurrent()
{
    return g_CurrentContext;
}

void GLContext::ClearCurrent()
{
    if (g_Open)
        eglMakeCurrent(g_Connection.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    g_CurrentContext = nullptr;
}

GLContextScope::GLContextScope(GLContext* context)
{
    m_Previous = GLContext::GetCurrent();
    // m_Changed is set only when MakeCurrent succeeds. When the context was already current or
    // could not be made current, the destructor therefore restores nothing.
    if (context != nullptr && context != m_Previous)
        m_Changed = context->MakeCurrent();
}

GLContextScope::~GLContextScope()
{
    if (!m_Changed)
        return;
    // With no previous context, the scope clears the current one, so the state after the scope is
    // the same as before it.
    if (m_Previous != nullptr)
        m_Previous->MakeCurrent();
    else
        GLContext::ClearCurrent();
}

// ---------------------------------------------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------------------------------------------

DisplayLayer* DisplayLayer::Create(int width, int height, bool window)
{
    if (width <= 0 || height <= 0)
    {
        ErrorString(FormatString("DisplayLayer: %dx%d is not a size", width, height));
        return nullptr;
    }
    if (window)
    {
        if (!g_Open || g_Settings.kind != kDisplayBackendWindow)
        {
            ErrorString("DisplayLayer: a window needs the window back end");
            return nullptr;
        }
        return CreateWindowDisplayLayer(width, height);
    }
    // A headless layer needs no open back end and can be made on either back end.
    return new HeadlessDisplayLayer(width, height);
}

bool DisplayLayer::AttachContext(GLContext* context)
{
    // A headless layer has no window surface, so any non-null context is accepted.
    return context != nullptr;
}

bool DisplayLayer::StorageFromDrawable(unsigned renderbuffer, unsigned colorFormat)
{
    if (colorFormat != GL_RGBA8_OES && colorFormat != GL_RGB565)
    {
        ErrorString(
            FormatString("DisplayLayer: drawable colour format 0x%04X is neither RGBA8 nor RGB565", colorFormat));
        return false;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // The storage always takes the layer's own size; the size is recorded below so that presents
    // read exactly what was allocated.
    glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, m_Width, m_Height);
    // The read framebuffer of presents follows the storage: made here, in the context that presents.
    GLint previous = 0;
    // The framebuffer bound by the caller is restored after the read framebuffer is set up, so the
    // caller's binding is unchanged.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // The read framebuffer is made once and reused when the same layer gives storage again, and it
    // is reattached to the new renderbuffer each time.
    if (m_ReadFramebuffer == 0)
        glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    m_StorageRenderbuffer = renderbuffer;
    m_StorageWidth = m_Width;
    m_StorageHeight = m_Height;
    return glGetError() == GL_NO_ERROR;
}

void DisplayLayer::ReleaseDrawableStorage(unsigned renderbuffer)
{
    // Only the renderbuffer that currently holds this layer's storage is released. Deleting the
    // read framebuffer makes the next StorageFromDrawable create a new one.
    if (renderbuffer == 0 || renderbuffer != m_StorageRenderbuffer)
        return;
    if (m_ReadFramebuffer != 0)
        glDeleteFramebuffers(1, &m_ReadFramebuffer);
    m_ReadFramebuffer = 0;
    m_StorageRenderbuffer = 0;
}

bool DisplayLayer::PresentRenderbuffer(unsigned renderbuffer)
{
    // Presents work only for the renderbuffer this layer gave storage to and has not yet released.
    if (renderbuffer == 0 || renderbuffer != m_StorageRenderbuffer || m_ReadFramebuffer == 0)
    {
        ErrorString("DisplayLayer: the presented renderbuffer has no storage from this layer");
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Binding the read framebuffer makes glReadPixels in CaptureFrame read the presented
    // renderbuffer; the caller's binding is restored right after.
    glBindFramebuffer(GL_FRAMEBUFFER, m_ReadFramebuffer);
    const bool captured = CaptureFrame(m_StorageWidth, m_StorageHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // Counted even when the capture fails, so frame numbers follow presents rather than successful
    // writes.
    ++m_PresentCount;
    return captured;
}

bool DisplayLayer::CaptureFrame(int width, int height)
{
    // With neither capture nor a frame folder, nothing is read back and the present succeeds.
    if (!m_CaptureFrames && m_FrameFolder.empty())
        return true;
    // Four bytes per pixel: the default 1136x640 screen takes 2,908,160 bytes. RGBA rows are
    // multiples of 4 bytes, so a pack alignment of 4 adds no row padding.
    m_FrameImage.resize(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_FrameImage.data());
    m_FrameWidth = width;
    m_FrameHeight = height;
    if (glGetError() != GL_NO_ERROR)
    {
        ErrorString("DisplayLayer: the frame could not be read back");
        return false;
    }
    if (m_FrameFolder.empty())
        return true;
    // m_PresentCount is read before PresentRenderbuffer increments it, so the first present writes
    // "frame-00000.png".
    const std::string path = m_FrameFolder + FormatString("/frame-%05d.png", m_PresentCount);
    std::string error;
    if (!WritePNGImage(path, m_FrameImage.data(), width, height, true, error))
    {
        ErrorString(FormatString("DisplayLayer: cannot write %s: %s", path.c_str(), error.c_str()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Entry points and extensions
// ---------------------------------------------------------------------------------------------------------------

void* GetGLProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool HasGLExtension(const char* name)
{
    // glGetString needs a current context; without one the result is null and every name is
    // reported as absent.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = strlen(name);
    // Matches must be whole words. For "GL_OES_depth" in "GL_OES_depth24 GL_OES_depth", the first
    // hit is followed by '2' and is skipped. The search then resumes length bytes later and finds
    // the second hit, which ends at '\0'.
    for (const char* p = extensions; (p = strstr(p, name)) != nullptr; p += length)
    {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
