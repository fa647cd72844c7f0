// The displays: one connection per connected screen with its layer (standing for window and view) and rendering
// surface, presented by the manager; screens connecting and disconnecting update the scripts' display list. Also
// the engine-side display functions of the managed Display class and the graphics device. Main thread only.
#pragma once

#include <utility>
#include <vector>

#include "Classes/CorvaneRenderingSurface.h"

struct Screen;

class DisplayConnection
{
  public:
    // init: the screen's current mode gives the size; no window, view or surface yet.
    explicit DisplayConnection(Screen* screen);
    // dealloc: the surface (buffers, render surfaces, context), then the view.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show) { windowShown = show; }
    // The surface's context on the view's layer, sharing `share`; nothing when it has one.
    void CreateContext(GLContext* share);
    // Rebuilds the surface (see RecreateSurface); true when anything was rebuilt.
    bool RecreateSurface(const RenderingSurfaceParams& params);
    // PresentSurface, the layer's present, then a requested rendering resolution is applied.
    void Present();
    void RequestRenderingResolution(float width, float height);

    Screen* screen = nullptr;
    bool windowShown = false;
    // The layer stands for the window, the view and its layer; null before CreateView or when not rendering.
    DisplayLayer* view = nullptr;
    float screenSize[2] = {0.0f, 0.0f};
    CorvaneRenderingSurface surface;
    bool needRecreateSurface = false;
    float requestedRenderingSize[2] = {-1.0f, -1.0f};
};

class DisplayManager
{
  public:
    // Creates the instance; a second call fails an assertion and keeps the first.
    static void Initialize();
    // The instance, created on first use.
    static DisplayManager* Instance();
    // Ours: deletes the instance and its connections (shut-down, tests).
    static void Destroy();

    void RegisterScreen(Screen* screen);
    int DisplayCount() const { return int(m_Connections.size()); }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    DisplayConnection* Display(Screen* screen) const;
    bool DisplayAvailable(Screen* screen) const { return Display(screen) != nullptr; }
    void UpdateDisplayListInCorvane();
    void PresentAll();
    void PresentAllButMain();
    void ScreenDidConnect(Screen* screen);
    void ScreenDidDisconnect(Screen* screen);

  private:
    DisplayManager();
    ~DisplayManager();
    // Registration order, as the dictionary is walked.
    std::vector<std::pair<Screen*, DisplayConnection*>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// What the display manager calls in the engine: the scripts' display list rebuilt (and displays-updated fired
// next frame), and cameras targeting a disconnected surface reset to the back buffer. Null does nothing.
struct DisplayManagerHooks
{
    void (*updateDisplayListForScripts)() = nullptr;
    void (*releaseCameraTargetsOfSurface)(RenderSurfaceHandle colour, RenderSurfaceHandle depth) = nullptr;
};
void SetDisplayManagerHooks(const DisplayManagerHooks& hooks);

// Engine-side display functions.
bool IsDisplayAvailable(Screen* screen);
// The view (for rendering, shown) and the surface at the display's own size with the player's formats; then the
// main display's context is current again with its default framebuffer bound.
void EnsureDisplaySurface(DisplayConnection* connection);
bool GetDisplayExtents(Screen* screen, int& width, int& height);
bool GetDisplayRenderBuffers(Screen* screen, RenderSurfaceHandle* colour, RenderSurfaceHandle* depth);
// On the main screen a resolution request to the screen manager ("Requesting Resolution: %ux%u\n"); on another a
// rendering-resolution request to the display.
void SetDisplayRenderingResolution(Screen* screen, int width, int height);
RenderSurfaceHandle GetMainDisplayColorBuffer();
bool IsMainDisplayMultisampled();
