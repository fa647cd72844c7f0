// The rendering surface's rebuild steps, its default framebuffer, the present steps and the scaling blit.
// Sections: error check and extensions; context; system buffers; target buffers; depth buffer; render surfaces;
// rebuild; present and blit.
#include "Classes/CorvaneRenderingSurface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "Classes/VideoTextureCache.h"
#include "Platform/Linux/DisplayBackend.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GLESExtensionEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderWindowRect.h"

namespace
{
// Main thread only.
RenderingSurfaceExtensions g_Extensions;
// Set by SetScreenshotSurface and compared only by address in PresentSurface. DestroySurface
// clears it when that surface goes, so a destroyed surface's address is never matched.
CorvaneRenderingSurface* g_ScreenshotSurface = nullptr;
// PresentSurface calls capturePendingScreenshot only when both pointers are non-null and
// isScreenshotRequested returns true.
ScreenshotHooks g_ScreenshotHooks;
// Filled by ReadRenderingSurfaceExtensions. Discard does nothing while it is null, so discards
// before that read, or without the entry point, are skipped.
PFNGLDISCARDFRAMEBUFFEREXTPROC g_DiscardFramebuffer = nullptr;

// Each corner of the full-screen quad maps from clip space -1..1 to texture coordinates 0..1. For
// example, (-1,-1) samples (0,0) and (1,1) samples (1,1), so the quad shows the whole target
// texture. a_position is read from attribute 0, which CreateBlitProgram binds by name before
// linking.
const char kBlitVertexShader[] = "#version 100\n"
                                 "attribute vec2 a_position;\n"
                                 "varying vec2 v_texcoord;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    v_texcoord = a_position * 0.5 + 0.5;\n"
                                 "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                                 "}\n";
// u_texture is set to texture unit 0 in BlitToLowerResolution. Scaling between the target and
// system sizes is filtered by the GL_LINEAR filters that CreateTargetBuffers sets on the target
// texture.
const char kBlitFragmentShader[] = "#version 100\n"
                                   "precision mediump float;\n"
                                   "uniform sampler2D u_texture;\n"
                                   "varying vec2 v_texcoord;\n"
                                   "void main()\n"
                                   "{\n"
                                   "    gl_FragColor = texture2D(u_texture, v_texcoord);\n"
                                   "}\n";
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Error check and extensions
// ---------------------------------------------------------------------------------------------------------------

void CheckGLESError(const char* file, int line)
{
    // glGetError returns and clears one recorded error per call. When several are pending, the
    // rest show up at later checks, so a reported file and line can lie after the call that set
    // them.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}

// Reads from whatever context is current, so it must run with a context current and before any
// RecreateSurface. RecreateSurface picks the depth format and the sample count from these flags.
void ReadRenderingSurfaceExtensions()
{
    g_Extensions.discardFramebuffer = HasGLExtension("GL_EXT_discard_framebuffer");
    g_Extensions.multisample = HasGLExtension("GL_APPLE_framebuffer_multisample");
    g_Extensions.packedDepthStencil = HasGLExtension("GL_OES_packed_depth_stencil");
    // The entry points are loaded whatever the flags say, but PresentSurface reaches Discard only
    // when discardFramebuffer is set.
    GLESExtensionEntryPoints entries;
    LoadGLESExtensionEntryPoints(entries);
    g_DiscardFramebuffer = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(entries.glDiscardFramebufferEXT);
}

// Returned by reference so callers can change the flags in place; later rebuilds and presents read
// the changed values.
RenderingSurfaceExtensions& GetRenderingSurfaceExtensions()
{
    return g_Extensions;
}

void SetScreenshotSurface(CorvaneRenderingSurface* surface)
{
    g_ScreenshotSurface = surface;
}

void SetScreenshotHooks(const ScreenshotHooks& hooks)
{
    g_ScreenshotHooks = hooks;
}

// ---------------------------------------------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------------------------------------------

bool CreateSurfaceContext(CorvaneRenderingSurface& surface, DisplayLayer* layer, GLContext* share)
{
    // An existing context is kept without looking at `layer`, so a second call with another layer
    // changes nothing and still returns true.
    if (surface.context != nullptr)
        return true;
    if (layer == nullptr)
        return false;
    GLContext* context = GLContext::Create(share);
    if (context == nullptr)
        return false;
    // On a failed attach the new context is deleted and the surface is left untouched, so a later
    // call can try again.
    if (!layer->AttachContext(context))
    {
        delete context;
        return false;
    }
    // layer and context are set together only on success. RecreateSurface and PresentSurface do
    // nothing without the context.
    surface.layer = layer;
    surface.context = context;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// System buffers
// ---------------------------------------------------------------------------------------------------------------

namespace
{
void DestroySystemBuffers(CorvaneRenderingSurface& surface)
{
    // The renderbuffer's storage comes from the layer's drawable. It is handed back to the layer
    // before the GL name is deleted.
    if (surface.systemColorRB != 0)
    {
        surface.layer->ReleaseDrawableStorage(surface.systemColorRB);
        GLES_CHK(glDeleteRenderbuffers(1, &surface.systemColorRB));
    }
    if (surface.systemFB != 0)
        GLES_CHK(glDeleteFramebuffers(1, &surface.systemFB));
    // The names are zeroed even when nothing was deleted, so a second call is harmless. Clearing
    // hasSystemBuffers makes the next RecreateSurface rebuild the system buffers.
    surface.systemColorRB = 0;
    surface.systemFB = 0;
    surface.hasSystemBuffers = false;
}

void CreateSystemBuffers(CorvaneRenderingSurface& surface)
{
    // In the window case systemFB and systemColorRB stay 0, and hasSystemBuffers is the only sign
    // that the system buffers exist.
    if (surface.layer->DrawsToDefaultFramebuffer())
    {
        // A window's drawable is its context's framebuffer 0.
        surface.hasSystemBuffers = true;
        return;
    }
    GLES_CHK(glGenRenderbuffers(1, &surface.systemColorRB));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB));
    // The renderbuffer must be bound here, because its storage is taken from the layer's drawable
    // in colorFormat.
    surface.layer->StorageFromDrawable(surface.systemColorRB, surface.colorFormat);
    GLES_CHK(glGenFramebuffers(1, &surface.systemFB));
    GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB));
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRB));
    surface.hasSystemBuffers = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Target buffers
// ---------------------------------------------------------------------------------------------------------------

void DestroyTargetBuffers(CorvaneRenderingSurface& surface)
{
    // A texture from the cache belongs to the cache.
    if (surface.targetColorRT != 0 && surface.cvTextureCacheTexture == nullptr)
        GLES_CHK(glDeleteTextures(1, &surface.targetColorRT));
    // The name is zeroed in both cases. The cache objects are then released in the reverse order
    // of creation: texture, pixel buffer, then the cache that made them.
    surface.targetColorRT = 0;
    ReleaseCacheTexture(surface.cvTextureCacheTexture);
    surface.cvTextureCacheTexture = nullptr;
    ReleasePixelBuffer(surface.cvPixelBuffer);
    surface.cvPixelBuffer = nullptr;
    ReleaseTextureCache(surface.cvTextureCache);
    surface.cvTextureCache = nullptr;
    // Each name is zeroed after deletion, so this can run both before a rebuild and again in the
    // fallback of CheckFramebufferAfterRebuild.
    if (surface.targetFB != 0)
        GLES_CHK(glDeleteFramebuffers(1, &surface.targetFB));
    surface.targetFB = 0;
    if (surface.msaaColorRB != 0)
        GLES_CHK(glDeleteRenderbuffers(1, &surface.msaaColorRB));
    surface.msaaColorRB = 0;
    if (surface.msaaFB != 0)
        GLES_CHK(glDeleteFramebuffers(1, &surface.msaaFB));
    surface.msaaFB = 0;
}

void CreateTargetBuffers(CorvaneRenderingSurface& surface)
{
    // A target is made only when the rendering size differs from the display's or the video
    // texture cache is asked for. For example, a 1136x640 display with renderW 568 gets a target,
    // while renderW 0 gives targetW = systemW and no target unless the cache is on.
    if (surface.systemW != surface.targetW || surface.systemH != surface.targetH || surface.useCVTextureCache)
    {
        if (surface.useCVTextureCache)
        {
            surface.cvTextureCache = CreateTextureCache();
            // If the cache cannot be made, targetColorRT stays 0. The block below is then skipped,
            // and GetDefaultFramebufferOf falls back to the system framebuffer.
            if (surface.cvTextureCache != nullptr)
            {
                CacheTargetTexture target =
                    CreateCacheTargetTexture(surface.cvTextureCache, int(surface.targetW), int(surface.targetH));
                surface.cvTextureCacheTexture = target.texture;
                surface.cvPixelBuffer = target.pixelBuffer;
                // This texture name belongs to the cache, which is why DestroyTargetBuffers skips
                // glDeleteTextures while cvTextureCacheTexture is set.
                surface.targetColorRT = GetCacheTextureName(target.texture);
            }
        }
        else
        {
            GLES_CHK(glGenTextures(1, &surface.targetColorRT));
        }
        if (surface.targetColorRT != 0)
        {
            // Linear filtering serves the scaling blit. Clamping keeps edge texels from wrapping
            // to the opposite side when sampled at 0 and 1.
            GLES_CHK(glBindTexture(GL_TEXTURE_2D, surface.targetColorRT));
            GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
            GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
            GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
            GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
            // A cache texture already has its storage from the pixel buffer, so only a plain
            // texture is allocated here, with no initial data.
            if (!surface.useCVTextureCache)
            {
                const GLenum format = surface.use32bitColor ? GL_RGBA : GL_RGB;
                // 32-bit colour uses 4 bytes per texel. Otherwise RGB is packed into 16 bits as
                // 5-6-5.
                const GLenum type = surface.use32bitColor ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_5_6_5;
                GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, format, GLsizei(surface.targetW), GLsizei(surface.targetH), 0,
                                      format, type, nullptr));
            }
            // The target framebuffer is left bound after the texture is attached as colour.
            GLES_CHK(glGenFramebuffers(1, &surface.targetFB));
            GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB));
            GLES_CHK(
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetColorRT, 0));
        }
    }
    // Multisampling needs an extension this GL lacks (the count is then 0): the multisample buffers are made only
    // where it exists.
    (void)g_Extensions.multisample;
}

// ---------------------------------------------------------------------------------------------------------------
// Depth buffer
// ---------------------------------------------------------------------------------------------------------------

void DestroyDepthBuffer(CorvaneRenderingSurface& surface)
{
    if (surface.depthRB != 0)
        GLES_CHK(glDeleteRenderbuffers(1, &surface.depthRB));
    surface.depthRB = 0;
}

void CreateDepthBuffer(CorvaneRenderingSurface& surface)
{
    // The depth buffer is sized to the target, the size the engine draws at, not to the display.
    GLES_CHK(glGenRenderbuffers(1, &surface.depthRB));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRB));
    GLES_CHK(glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, GLsizei(surface.targetW),
                                   GLsizei(surface.targetH)));
    // Binding through GetDefaultFramebufferOf attaches depth to whichever framebuffer the engine
    // draws into. That framebuffer is 0 only when there is no multisample or target framebuffer
    // and the system one is a window's. In that case the renderbuffer is still made and
    // registered, but left unattached.
    BindDefaultFramebuffer(surface);
    // Framebuffer 0 of a window brings its own depth buffer from the EGL configuration.
    if (GetDefaultFramebufferOf(surface) == 0)
        return;
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB));
    // The packed format holds both depth and stencil, so the same renderbuffer is attached twice.
    // The other two formats carry no stencil.
    if (surface.depthFormat == GL_DEPTH24_STENCIL8_OES)
        GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB));
}

// ---------------------------------------------------------------------------------------------------------------
// Render surfaces
// ---------------------------------------------------------------------------------------------------------------

void RegisterRenderSurfaces(CorvaneRenderingSurface& surface)
{
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device nothing is registered and both handles keep their old values.
    if (device == nullptr)
        return;
    NativeRenderSurfaceDesc colour;
    colour.width = int(surface.targetW);
    colour.height = int(surface.targetH);
    colour.highPrecision = surface.use32bitColor;
    // The colour is the target texture only when a target exists without multisampling. Otherwise
    // it is the multisample renderbuffer or the system one, which is 0 for a window.
    if (surface.targetFB != 0 && surface.msaaFB == 0)
    {
        colour.glName = surface.targetColorRT;
        colour.isTexture = true;
    }
    else
    {
        colour.glName = surface.msaaFB != 0 ? surface.msaaColorRB : surface.systemColorRB;
    }
    // The previous handle is passed in and the returned one replaces it; the depth record below is
    // handled the same way.
    surface.corvaneColorBuffer = device->RegisterNativeColorSurface(surface.corvaneColorBuffer, colour);
    NativeRenderSurfaceDesc depth;
    depth.glName = surface.depthRB;
    depth.width = int(surface.targetW);
    depth.height = int(surface.targetH);
    // highPrecision follows the 24-bit request, not the format actually chosen.
    depth.highPrecision = surface.use24bitDepth;
    surface.corvaneDepthBuffer = device->RegisterNativeDepthSurface(surface.corvaneDepthBuffer, depth);
}

void DestroyRenderSurfaces(CorvaneRenderingSurface& surface)
{
    // Without a device the handles are only cleared.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        device->DestroyRenderSurface(surface.corvaneColorBuffer);
        device->DestroyRenderSurface(surface.corvaneDepthBuffer);
    }
    surface.corvaneColorBuffer = nullptr;
    surface.corvaneDepthBuffer = nullptr;
}

// The framebuffer the engine draws into, checked after a rebuild. An incomplete target is given up for the system
// framebuffer at the display's size, so that the engine still draws somewhere sound; the fault is reported once
// until a rebuild succeeds.
void CheckFramebufferAfterRebuild(CorvaneRenderingSurface& surface)
{
    // This checks the framebuffer the engine will draw into; the system one is checked separately
    // below.
    BindDefaultFramebuffer(surface);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    CheckGLESError(__FILE__, __LINE__);
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        surface.framebufferComplete = true;
        // A sound target says nothing of the system framebuffer it is drawn into at present (a layer above the
        // renderbuffer limit has none that works).
        if (surface.targetFB != 0 || surface.msaaFB != 0)
        {
            // For a window systemFB is 0, so this checks the window's framebuffer.
            GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB));
            const GLenum systemStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            CheckGLESError(__FILE__, __LINE__);
            // The message appears only when the previous check found the framebuffer complete. For
            // example, two rebuilds in a row with an incomplete system framebuffer report once.
            if (systemStatus != GL_FRAMEBUFFER_COMPLETE && surface.systemFramebufferComplete)
                ErrorString(FormatString("Rendering surface: the system framebuffer is incomplete (status 0x%04X); "
                                         "frames are not presented",
                                         unsigned(systemStatus)));
            surface.systemFramebufferComplete = systemStatus == GL_FRAMEBUFFER_COMPLETE;
            // Rebinding restores the engine's framebuffer and the remembered default name after
            // the system check.
            BindDefaultFramebuffer(surface);
        }
        else
        {
            // With no target or multisample framebuffer, the framebuffer just checked is the
            // system one.
            surface.systemFramebufferComplete = true;
        }
        return;
    }
    // Reported only when the previous rebuild left the framebuffer complete; framebufferComplete
    // is cleared just below, so a repeat is silent.
    if (surface.framebufferComplete)
        ErrorString(FormatString("Rendering surface: the framebuffer is incomplete (status 0x%04X) after a rebuild "
                                 "at a rendering size of %ux%u; rendering at the display's %ux%u instead",
                                 unsigned(status), surface.targetW, surface.targetH, surface.systemW, surface.systemH));
    surface.framebufferComplete = false;
    // With no target to drop there is nothing to fall back to, because the incomplete framebuffer
    // is the system one.
    if (surface.targetFB == 0 && surface.msaaFB == 0)
    {
        surface.systemFramebufferComplete = false;
        return;
    }
    DestroyTargetBuffers(surface);
    // The cache flag is cleared so the surface matches the dropped target. Setting the target size
    // to the display's leaves GetDefaultFramebufferOf on the system framebuffer.
    surface.useCVTextureCache = false;
    surface.targetW = surface.systemW;
    surface.targetH = surface.systemH;
    // Depth is remade at the display size and attached to the system framebuffer, because the old
    // one was sized for the dropped target.
    DestroyDepthBuffer(surface);
    CreateDepthBuffer(surface);
    // Registering again hands the device the system colour renderbuffer and the new depth buffer
    // in place of the target's.
    RegisterRenderSurfaces(surface);
    BindDefaultFramebuffer(surface);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    CheckGLESError(__FILE__, __LINE__);
    // framebufferComplete stays false: the fallback is sound, but the asked-for size was not reached, and a
    // rebuild asking for it again must not report it again.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ErrorString(FormatString("Rendering surface: the system framebuffer is incomplete too (status 0x%04X); "
                                 "frames are not presented",
                                 unsigned(status)));
    surface.systemFramebufferComplete = status == GL_FRAMEBUFFER_COMPLETE;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Rebuild
// ---------------------------------------------------------------------------------------------------------------

bool RecreateSurface(CorvaneRenderingSurface& surface, const RenderingSurfaceParams& params)
{
    if (surface.context == nullptr || surface.layer == nullptr)
    {
        ErrorString("RecreateSurface: the surface has no context");
        return false;
    }
    // All GL calls below run inside the scope made for the surface's context.
    GLContextScope scope(surface.context);

    // The display size comes from the layer on every call, never from the parameters.
    const unsigned systemW = unsigned(surface.layer->GetWidth());
    const unsigned systemH = unsigned(surface.layer->GetHeight());
    const bool sizeChanged = systemW != surface.systemW || systemH != surface.systemH;
    // A new sample count counts as a change only where the extension exists. Otherwise msaaSamples
    // stays 0 and the count rebuilds nothing.
    const bool msaaChanged = params.msaaSampleCount != surface.msaaSamples && g_Extensions.multisample;
    // This compares against the stored sizes from before this call. For example, target 1136x640
    // with renderW 568 gives true, and renderW 0 with a stored target of 568 against a system
    // width of 1136 also gives true.
    const bool targetChanged = (params.renderW > 0 && unsigned(params.renderW) != surface.targetW) ||
                               (params.renderH > 0 && unsigned(params.renderH) != surface.targetH) ||
                               (params.renderW <= 0 && surface.systemW != surface.targetW) ||
                               (params.renderH <= 0 && surface.systemH != surface.targetH);
    const bool colorChanged = params.use32bitColor != surface.use32bitColor;
    const bool depthChanged = params.use24bitDepth != surface.use24bitDepth;
    const bool cacheChanged = params.useCVTextureCache != surface.useCVTextureCache;

    // The fields are overwritten only after every change flag above has been taken from the old
    // values; swapping the order would hide all changes.
    surface.use32bitColor = params.use32bitColor;
    surface.use24bitDepth = params.use24bitDepth;
    surface.useCVTextureCache = params.useCVTextureCache;
    surface.systemW = systemW;
    surface.systemH = systemH;
    // A renderW of 0 or less, for example -1, gives the display's width.
    surface.targetW = params.renderW > 0 ? unsigned(params.renderW) : systemW;
    surface.targetH = params.renderH > 0 ? unsigned(params.renderH) : systemH;
    surface.msaaSamples = g_Extensions.multisample ? params.msaaSampleCount : 0;
    surface.colorFormat = surface.use32bitColor ? GL_RGBA8_OES : GL_RGB565;
    // The depth format is 16-bit when 24-bit depth is off. When it is on, packed depth-stencil is
    // used where the extension exists, else 24-bit depth alone.
    if (!surface.use24bitDepth)
        surface.depthFormat = GL_DEPTH_COMPONENT16;
    else
        surface.depthFormat = g_Extensions.packedDepthStencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT24_OES;

    bool rebuildDepth = msaaChanged || sizeChanged || depthChanged || targetChanged;
    // !hasSystemBuffers makes the first call build the system buffers even though nothing else
    // changed.
    const bool rebuildSystem = sizeChanged || colorChanged || !surface.hasSystemBuffers;
    if (rebuildSystem)
    {
        // The depth buffer hangs on the system framebuffer when nothing else is drawn into: it goes with it, and
        // is then made again even when only the colour format changed.
        if (surface.targetFB == 0 && surface.msaaFB == 0 && surface.depthRB != 0)
        {
            DestroyDepthBuffer(surface);
            rebuildDepth = true;
        }
        DestroySystemBuffers(surface);
        CreateSystemBuffers(surface);
    }
    // A colour change rebuilds the target because the target texture's format follows
    // use32bitColor.
    const bool rebuildTarget = sizeChanged || targetChanged || msaaChanged || colorChanged || cacheChanged;
    if (rebuildTarget)
    {
        DestroyTargetBuffers(surface);
        CreateTargetBuffers(surface);
        // New framebuffers have no depth attachment yet.
        rebuildDepth = true;
    }
    if (rebuildDepth)
    {
        DestroyDepthBuffer(surface);
        CreateDepthBuffer(surface);
    }
    // Nothing changed: nothing is registered or checked, and the caller sees false.
    if (!rebuildSystem && !rebuildTarget && !rebuildDepth)
        return false;
    // Registering runs before the check; the check's fallback registers again with the
    // display-sized buffers.
    RegisterRenderSurfaces(surface);
    CheckFramebufferAfterRebuild(surface);
    return true;
}

void DestroySurface(CorvaneRenderingSurface& surface)
{
    // Without a context the GL names cannot be deleted, so only the device's records are dropped.
    if (surface.context == nullptr)
    {
        DestroyRenderSurfaces(surface);
        return;
    }
    {
        // The GL deletions run inside this scope, which closes before the context itself is
        // deleted below.
        GLContextScope scope(surface.context);
        DestroyTargetBuffers(surface);
        DestroyDepthBuffer(surface);
        DestroySystemBuffers(surface);
        if (surface.blitProgram != 0)
            GLES_CHK(glDeleteProgram(surface.blitProgram));
        surface.blitProgram = 0;
    }
    DestroyRenderSurfaces(surface);
    if (g_ScreenshotSurface == &surface)
        g_ScreenshotSurface = nullptr;
    delete surface.context;
    // Resetting the struct also sets both completeness flags back to true, so the surface can be
    // set up again with CreateSurfaceContext.
    surface = CorvaneRenderingSurface();
}

// ---------------------------------------------------------------------------------------------------------------
// Present and blit
// ---------------------------------------------------------------------------------------------------------------

unsigned GetDefaultFramebufferOf(const CorvaneRenderingSurface& surface)
{
    // The engine draws into the multisample framebuffer first, else the target, else the system
    // framebuffer. A result of 0 means the window's own framebuffer.
    if (surface.msaaFB != 0)
        return surface.msaaFB;
    if (surface.targetFB != 0)
        return surface.targetFB;
    return surface.systemFB;
}

void BindDefaultFramebuffer(CorvaneRenderingSurface& surface)
{
    const unsigned framebuffer = GetDefaultFramebufferOf(surface);
    // The same name is passed to SetDefaultFramebufferGLName so the engine's default framebuffer
    // stays in step with the GL binding.
    GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    SetDefaultFramebufferGLName(framebuffer);
}

namespace
{
// The shader name is returned even when compilation fails; the link check in CreateBlitProgram
// decides whether the program is kept.
GLuint CompileBlitShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    CheckGLESError(__FILE__, __LINE__);
    GLES_CHK(glShaderSource(shader, 1, &source, nullptr));
    GLES_CHK(glCompileShader(shader));
    GLint compiled = 0;
    GLES_CHK(glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled));
    if (!compiled)
    {
        // The log is zero-filled, so it prints as empty when the driver writes nothing. It holds
        // at most 511 characters plus the terminator.
        char log[512] = {};
        GLES_CHK(glGetShaderInfoLog(shader, sizeof(log), nullptr, log));
        ErrorString(FormatString("Rendering surface: the blit shader does not compile: %s", log));
    }
    return shader;
}

GLuint CreateBlitProgram()
{
    const GLuint vertex = CompileBlitShader(GL_VERTEX_SHADER, kBlitVertexShader);
    const GLuint fragment = CompileBlitShader(GL_FRAGMENT_SHADER, kBlitFragmentShader);
    const GLuint program = glCreateProgram();
    CheckGLESError(__FILE__, __LINE__);
    GLES_CHK(glAttachShader(program, vertex));
    GLES_CHK(glAttachShader(program, fragment));
    // Location 0 must be bound before linking to match glVertexAttribPointer(0, …) in
    // BlitToLowerResolution.
    GLES_CHK(glBindAttribLocation(program, 0, "a_position"));
    GLES_CHK(glLinkProgram(program));
    // The program keeps what it needs of its shaders.
    GLES_CHK(glDeleteShader(vertex));
    GLES_CHK(glDeleteShader(fragment));
    GLint linked = 0;
    GLES_CHK(glGetProgramiv(program, GL_LINK_STATUS, &linked));
    // A failed link gives 0. PresentSurface stores that 0 and tries again on the next present, and
    // BlitToLowerResolution draws nothing meanwhile.
    if (!linked)
    {
        ErrorString("Rendering surface: the blit program does not link");
        GLES_CHK(glDeleteProgram(program));
        return 0;
    }
    return program;
}

// The program of the surface's context, made on first use.
GLuint g_BlitProgramForBlit = 0;

void Discard(GLenum target, int count, const GLenum* attachments)
{
    // A null entry point makes every discard a no-op.
    if (g_DiscardFramebuffer != nullptr)
        GLES_CHK(g_DiscardFramebuffer(target, count, attachments));
}
} // namespace

void BlitToLowerResolution(unsigned targetTexture, unsigned renderW, unsigned renderH, unsigned systemW,
                           unsigned systemH)
{
    (void)renderW;
    (void)renderH;
    // The program is set only by PresentSurface around its call, so a call from anywhere else
    // draws nothing.
    if (g_BlitProgramForBlit == 0)
        return;
    // The render window is set to the display size for the blit and restored at the end.
    const Rectf savedWindow = GetRenderWindowRect();
    SetRenderWindowRect(Rectf(0.0f, 0.0f, float(systemW), float(systemH)));
    GLint previousProgram = 0;
    // Only the program and the render window are restored. The viewport, the disabled tests, the
    // active texture unit and the texture binding stay as set here.
    GLES_CHK(glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram));
    GLES_CHK(glViewport(0, 0, GLsizei(systemW), GLsizei(systemH)));
    GLES_CHK(glClear(GL_COLOR_BUFFER_BIT));
    GLES_CHK(glDisable(GL_DEPTH_TEST));
    GLES_CHK(glDisable(GL_BLEND));
    GLES_CHK(glDisable(GL_SCISSOR_TEST));
    GLES_CHK(glDisable(GL_CULL_FACE));
    GLES_CHK(glUseProgram(g_BlitProgramForBlit));
    GLES_CHK(glActiveTexture(GL_TEXTURE0));
    GLES_CHK(glBindTexture(GL_TEXTURE_2D, targetTexture));
    GLES_CHK(glUniform1i(glGetUniformLocation(g_BlitProgramForBlit, "u_texture"), 0));
    // In strip order (-1,-1), (1,-1), (-1,1), (1,1) form two triangles that cover all of clip
    // space.
    static const float kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    // With no array buffer bound, the attribute pointer reads kQuad directly from client memory.
    GLES_CHK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GLES_CHK(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad));
    GLES_CHK(glEnableVertexAttribArray(0));
    GLES_CHK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    GLES_CHK(glDisableVertexAttribArray(0));
    GLES_CHK(glUseProgram(GLuint(previousProgram)));
    SetRenderWindowRect(savedWindow);
}

void PresentSurface(CorvaneRenderingSurface& surface, GLContext* mainContext)
{
    (void)mainContext;
    if (surface.context == nullptr)
        return;
    GLContextScope scope(surface.context);
    // The multisample resolve runs where the multisample extension exists; this GL has none (count 0).
    if (surface.allowScreenshot && g_ScreenshotSurface == &surface && g_ScreenshotHooks.isScreenshotRequested &&
        g_ScreenshotHooks.capturePendingScreenshot && g_ScreenshotHooks.isScreenshotRequested())
    {
        // The capture reads whatever is bound: the target when there is one, else the system
        // framebuffer, before any scaling blit.
        GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB != 0 ? surface.targetFB : surface.systemFB));
        g_ScreenshotHooks.capturePendingScreenshot();
    }
    // Framebuffer objects are not shared between EGL contexts: the blit into this surface's system framebuffer
    // runs in the surface's own context (the same as the main one for the main display).
    if (surface.targetColorRT != 0 && surface.systemFramebufferComplete)
    {
        // Only a surface with a target texture and a complete system framebuffer is blitted. The
        // remembered default name is moved to the system framebuffer for the draw.
        GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB));
        SetDefaultFramebufferGLName(surface.systemFB);
        // The program is made on the first present that blits and kept in the surface until
        // DestroySurface deletes it.
        if (surface.blitProgram == 0)
            surface.blitProgram = CreateBlitProgram();
        // The program is handed over through the global only for this one call, then cleared.
        g_BlitProgramForBlit = surface.blitProgram;
        BlitToLowerResolution(surface.targetColorRT, surface.targetW, surface.targetH, surface.systemW,
                              surface.systemH);
        g_BlitProgramForBlit = 0;
    }
    if (g_Extensions.discardFramebuffer)
    {
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface.targetFB != 0)
        {
            // The whole target is discarded because its colour has already been blitted into the
            // system framebuffer.
            GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB));
            Discard(GL_FRAMEBUFFER, 3, all);
        }
        GLES_CHK(glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB));
        // The colour is about to be presented.
        if (surface.systemFB == 0)
        {
            // Framebuffer 0 names its buffers with GL_DEPTH_EXT and GL_STENCIL_EXT rather than
            // attachment points.
            const GLenum defaultBuffers[] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
            Discard(GL_FRAMEBUFFER, 2, defaultBuffers);
        }
        else
        {
            // all + 1 skips the colour attachment and discards only GL_DEPTH_ATTACHMENT and
            // GL_STENCIL_ATTACHMENT, because the colour is about to be presented.
            Discard(GL_FRAMEBUFFER, 2, all + 1);
        }
    }
}
