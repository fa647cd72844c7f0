// The display back end: what stands in for the phone's screens, their layers and the GL contexts bound to them.
// Two back ends share this interface: headless (a surfaceless EGL display; a layer's drawable is an RGBA8
// renderbuffer whose presents are read back into the layer's frame image, optionally written as PNG files) and
// window (an X11 window per layer, an EGL window surface, presented by swapping buffers). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DisplayBackendKind
{
    kDisplayBackendHeadless = 0,
    kDisplayBackendWindow = 1,
};

struct DisplayBackendSettings
{
    DisplayBackendKind kind = kDisplayBackendHeadless;
    // The main screen's size in pixels (scale 1).
    int screenWidth = 1136;
    int screenHeight = 640;
    // Every presented frame of the main screen is written there as "frame-%05d.png"; empty for none.
    std::string frameFolder;
};

// Connects to the display system the settings name: the surfaceless EGL display, or the X server of $DISPLAY and
// its EGL display. False with a message in `error` (no X server, no ES 2 configuration...). Opening again closes
// the previous connection first.
bool OpenDisplayBackend(const DisplayBackendSettings& settings, std::string& error);
// Destroys nothing the caller owns: contexts and layers must be gone first.
void CloseDisplayBackend();
bool IsDisplayBackendOpen();
const DisplayBackendSettings& GetDisplayBackendSettings();

// An OpenGL ES 2.0 context. Contexts made with a share context share its textures and buffers.
class GLContext
{
  public:
    // Null when the back end is not open or EGL refuses (the reason is logged).
    static GLContext* Create(GLContext* share);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes the context current with the drawable of the layer it is bound to (none for headless layers).
    bool MakeCurrent();
    static GLContext* GetCurrent();
    static void ClearCurrent();
    // 2: OpenGL ES 2.0 is what every context is asked for.
    int GetAPIVersion() const { return 2; }

  private:
    friend class DisplayLayer;
    friend class WindowDisplayLayer;
    GLContext() = default;
    void* m_Context = nullptr;
    // The window surface it draws to, when bound to a window layer.
    void* m_DrawSurface = nullptr;
};

// Makes a context current for a scope and restores the previous one afterwards; nothing changes when it is
// current already.
class GLContextScope
{
  public:
    explicit GLContextScope(GLContext* context);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

  private:
    GLContext* m_Previous = nullptr;
    bool m_Changed = false;
};

// A screen's layer: fixed bounds and a drawable. The rendering surface asks it for the colour renderbuffer's
// storage and for presenting that renderbuffer.
class DisplayLayer
{
  public:
    // A layer of the given size for the back end's kind; `window` false gives a headless layer on either back
    // end (a second screen). Null with a logged message when the window cannot be made.
    static DisplayLayer* Create(int width, int height, bool window);
    virtual ~DisplayLayer() = default;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // True when the layer's drawable is framebuffer 0 of its context (a window): no renderbuffer takes storage.
    virtual bool DrawsToDefaultFramebuffer() const { return false; }
    // Binds the context to this layer's drawable (a window surface); nothing for headless layers.
    virtual bool AttachContext(GLContext* context);
    // Gives the bound renderbuffer (current context) storage for the drawable: GL_RGBA8_OES or GL_RGB565.
    virtual bool StorageFromDrawable(unsigned renderbuffer, unsigned colorFormat);
    // Forgets the storage before the renderbuffer is deleted.
    virtual void ReleaseDrawableStorage(unsigned renderbuffer);
    // Shows the renderbuffer's contents: the headless layer reads it back into the frame image (and writes it out
    // when a frame folder is set), the window swaps. The context must be current.
    virtual bool PresentRenderbuffer(unsigned renderbuffer);

    // Frames shown so far.
    int GetPresentCount() const { return m_PresentCount; }
    // The last shown frame, RGBA8, rows from the bottom up as GL reads them; empty before the first present.
    const std::vector<uint8_t>& GetFrameImage() const { return m_FrameImage; }
    int GetFrameWidth() const { return m_FrameWidth; }
    int GetFrameHeight() const { return m_FrameHeight; }
    // Presented frames are written as "<folder>/frame-%05d.png" (counted from 0); empty stops it. Headless and
    // window layers alike (the window's frame is read before the swap).
    void SetFrameFolder(const std::string& folder) { m_FrameFolder = folder; }
    // Whether presents keep a copy of the frame (always when a frame folder is set). Headless layers always do.
    void SetCaptureFrames(bool capture) { m_CaptureFrames = capture; }
    // What the screen shows, read from the display system itself, top row first (RGBA8): the window's pixels from
    // the X server. False for headless layers, whose frame image is all there is.
    virtual bool ReadWindowImage(std::vector<uint8_t>& rgba, int& width, int& height)
    {
        (void)rgba;
        (void)width;
        (void)height;
        return false;
    }

  protected:
    DisplayLayer(int width, int height) : m_Width(width), m_Height(height) {}
    // Reads the bound read framebuffer into the frame image and writes it out when asked.
    bool CaptureFrame(int width, int height);

    int m_Width = 0;
    int m_Height = 0;
    int m_PresentCount = 0;
    bool m_CaptureFrames = true;
    std::string m_FrameFolder;
    std::vector<uint8_t> m_FrameImage;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;

  private:
    // The framebuffer presents read through, per drawable storage, with the renderbuffer it holds.
    unsigned m_ReadFramebuffer = 0;
    unsigned m_StorageRenderbuffer = 0;
    int m_StorageWidth = 0;
    int m_StorageHeight = 0;
};

// A GL entry point by name through EGL, whether or not its extension is advertised (check GL_EXTENSIONS first).
void* GetGLProcAddress(const char* name);
// Whether the current context's GL_EXTENSIONS lists the name as a whole word.
bool HasGLExtension(const char* name);
