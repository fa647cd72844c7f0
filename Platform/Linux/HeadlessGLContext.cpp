// Surfaceless Mesa EGL display with a pbuffer; no environment variables or display server needed.
#include "Platform/Linux/HeadlessGLContext.h"

#include "Platform/Linux/DisplayBackend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <cstring>

#include "Runtime/Core/Utilities/Word.h"

HeadlessGLContext::~HeadlessGLContext()
{
    Destroy();
}

bool HeadlessGLContext::Create(int width, int height)
{
    Destroy();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        m_Error = "no surfaceless EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        m_Error = FormatString("eglInitialize failed (0x%04X)", eglGetError());
        return false;
    }
    m_Display = display;

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        m_Error = "no RGBA8888/depth 24 pbuffer configuration";
        Destroy();
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        m_Error = FormatString("eglCreatePbufferSurface failed (0x%04X)", eglGetError());
        Destroy();
        return false;
    }
    m_Surface = surface;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        m_Error = FormatString("eglCreateContext failed (0x%04X)", eglGetError());
        Destroy();
        return false;
    }
    m_Context = context;
    if (!eglMakeCurrent(display, surface, surface, context))
    {
        m_Error = FormatString("eglMakeCurrent failed (0x%04X)", eglGetError());
        Destroy();
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Error.clear();
    return true;
}

void HeadlessGLContext::Destroy()
{
    if (m_Display == nullptr)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(m_Display);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Context)
        eglDestroyContext(display, static_cast<EGLContext>(m_Context));
    if (m_Surface)
        eglDestroySurface(display, static_cast<EGLSurface>(m_Surface));
    eglTerminate(display);
    m_Display = m_Surface = m_Context = nullptr;
    m_Width = m_Height = 0;
}

bool HeadlessGLContext::HasGLExtension(const char* name)
{
    return ::HasGLExtension(name);
}
