// The display manager, its connections and the engine-side display functions.
#include "Classes/DisplayManager.h"

#include <GLES2/gl2.h>

#include "Classes/MainDisplay.h"
#include "Platform/Linux/DisplayBackend.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace
{
// Main thread only.
DisplayManager* g_Instance = nullptr;
DisplayManagerHooks g_Hooks;

// Installed by the constructor and removed by the destructor, so while it is installed it reaches
// the manager that installed it.
void OnScreenDidConnect(Screen* screen)
{
    DisplayManager::Instance()->ScreenDidConnect(screen);
}

void OnScreenDidDisconnect(Screen* screen)
{
    DisplayManager::Instance()->ScreenDidDisconnect(screen);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// DisplayConnection
// ---------------------------------------------------------------------------------------------------------------

DisplayConnection::DisplayConnection(Screen* inScreen) : screen(inScreen)
{
    // This is the screen's own size, used until CreateView or RecreateSurface replaces it with the
    // view's or the surface's size.
    screenSize[0] = float(screen->width);
    screenSize[1] = float(screen->height);
}

DisplayConnection::~DisplayConnection()
{
    // CreateSurfaceContext builds the surface on the view's layer, so the surface is torn down
    // before the view is deleted.
    DestroySurface(surface);
    delete view;
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    // A second call keeps the first view and returns before showRightAway is applied, so it also
    // leaves windowShown unchanged.
    if (view != nullptr)
        return;
    // Without rendering the view stays null, CreateContext later does nothing, and screenSize
    // keeps the screen's size.
    if (useForRendering)
        view = DisplayLayer::Create(screen->width, screen->height, screen->isMain && screen->usesWindow);
    if (showRightAway)
        windowShown = true;
    // Points times the scale, rounded: the scale is 1 here.
    if (view != nullptr)
    {
        screenSize[0] = float(view->GetWidth()) * screen->scale;
        screenSize[1] = float(view->GetHeight()) * screen->scale;
    }
}

void DisplayConnection::CreateContext(GLContext* share)
{
    // An existing context is kept, and without a view there is no layer to build one on.
    if (surface.context != nullptr || view == nullptr)
        return;
    CreateSurfaceContext(surface, view, share);
}

bool DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    if (surface.context == nullptr)
    {
        // A secondary display shares the main display's context; the main display itself, or any
        // display while there is no main one, gets an unshared context.
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        CreateContext(main != nullptr && main != this ? main->surface.context : nullptr);
    }
    // CreateContext leaves the context null when there is no view, so the rebuild is refused and
    // false is returned.
    if (surface.context == nullptr)
        return false;
    const bool rebuilt = ::RecreateSurface(surface, params);
    // screenSize follows the system buffer size whether or not anything was rebuilt.
    screenSize[0] = float(surface.systemW);
    screenSize[1] = float(surface.systemH);
    return rebuilt;
}

void DisplayConnection::Present()
{
    if (surface.context == nullptr)
        return;
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    // For the main display this passes its own context.
    PresentSurface(surface, main != nullptr ? main->surface.context : nullptr);
    {
        GLContextScope scope(surface.context);
        // An incomplete system framebuffer holds nothing worth showing.
        if (surface.systemFramebufferComplete)
        {
            GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB));
            surface.layer->PresentRenderbuffer(surface.systemColorRB);
        }
    }
    // A requested size is applied after presenting, so the frame just drawn is shown at the old
    // size and the next frame uses the new one.
    if (needRecreateSurface)
    {
        // Samples, colour and depth formats and the texture-cache choice come from the current
        // surface, so only the rendering size changes.
        RenderingSurfaceParams params;
        params.msaaSampleCount = surface.msaaSamples;
        params.renderW = int(requestedRenderingSize[0]);
        params.renderH = int(requestedRenderingSize[1]);
        params.use32bitColor = surface.use32bitColor;
        params.use24bitDepth = surface.use24bitDepth;
        params.useCVTextureCache = surface.cvTextureCache != nullptr;
        RecreateSurface(params);
        needRecreateSurface = false;
        // After the rebuild, the requested size records the target size the surface actually took.
        requestedRenderingSize[0] = float(surface.targetW);
        requestedRenderingSize[1] = float(surface.targetH);
    }
}

void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    // This only records the size. The rebuild happens in this display's next Present, and when it
    // is called several times before that, the last call wins.
    requestedRenderingSize[0] = width;
    requestedRenderingSize[1] = height;
    needRecreateSurface = true;
}

// ---------------------------------------------------------------------------------------------------------------
// DisplayManager
// ---------------------------------------------------------------------------------------------------------------

void DisplayManager::Initialize()
{
    if (g_Instance != nullptr)
    {
        ReportMessage("[DisplayManager Initialize] called after creating handler", 0, __FILE__, __LINE__, kModeAssert);
        return;
    }
    g_Instance = new DisplayManager();
}

DisplayManager* DisplayManager::Instance()
{
    // Creation is lazy, so any earlier Instance call makes a later Initialize report and keep that
    // instance.
    if (g_Instance == nullptr)
        g_Instance = new DisplayManager();
    return g_Instance;
}

void DisplayManager::Destroy()
{
    // The next Instance call builds a fresh manager that reads the screens again.
    delete g_Instance;
    g_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    SetScreenObservers(&OnScreenDidConnect, &OnScreenDidDisconnect);
    m_Connections.reserve(1);
    for (Screen* screen : GetScreens())
        RegisterScreen(screen);
    // This is the fallback when the screen list is empty.
    if (m_Connections.empty() && GetMainScreen() != nullptr)
        RegisterScreen(GetMainScreen());
    // Null when there is no main screen, since RegisterScreen refuses null and Display(nullptr)
    // then finds nothing.
    m_MainDisplay = Display(GetMainScreen());
}

DisplayManager::~DisplayManager()
{
    // With the observers removed, no connect or disconnect reaches a manager that is being torn
    // down.
    SetScreenObservers(nullptr, nullptr);
    // Second displays first: their contexts share the main one's objects.
    for (auto it = m_Connections.rbegin(); it != m_Connections.rend(); ++it)
        delete it->second;
    m_Connections.clear();
}

void DisplayManager::RegisterScreen(Screen* screen)
{
    // Duplicates are ignored, so each screen has at most one connection.
    if (screen == nullptr || Display(screen) != nullptr)
        return;
    m_Connections.emplace_back(screen, new DisplayConnection(screen));
}

DisplayConnection* DisplayManager::Display(Screen* screen) const
{
    // A linear search in registration order; an unregistered screen gives null.
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second;
    return nullptr;
}

void DisplayManager::UpdateDisplayListInCorvane()
{
    if (g_Hooks.updateDisplayListForScripts != nullptr)
        g_Hooks.updateDisplayListForScripts();
}

void DisplayManager::PresentAll()
{
    for (const auto& entry : m_Connections)
        entry.second->Present();
}

void DisplayManager::PresentAllButMain()
{
    // The comparison is by pointer; with no main display, every connection is presented.
    for (const auto& entry : m_Connections)
        if (entry.second != m_MainDisplay)
            entry.second->Present();
}

void DisplayManager::ScreenDidConnect(Screen* screen)
{
    // The scripts' list is refreshed even when the screen was already registered.
    RegisterScreen(screen);
    UpdateDisplayListInCorvane();
}

void DisplayManager::ScreenDidDisconnect(Screen* screen)
{
    // An unregistered screen matches nothing, but the scripts' list is still refreshed.
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // Out of the list before the camera hook runs: a hook that connects or disconnects screens changes the
        // list under this loop, and a second disconnect of this screen must not find it again.
        DisplayConnection* connection = it->second;
        m_Connections.erase(it);
        // Cleared so that MainDisplay returns null rather than a deleted connection; contexts
        // created for secondary displays afterwards share nothing.
        if (connection == m_MainDisplay)
            m_MainDisplay = nullptr;
        if (connection->surface.hasSystemBuffers && g_Hooks.releaseCameraTargetsOfSurface != nullptr)
            g_Hooks.releaseCameraTargetsOfSurface(connection->surface.corvaneColorBuffer,
                                                  connection->surface.corvaneDepthBuffer);
        // Deleted after the hook, so the buffer handles it was given still belong to a live
        // surface.
        delete connection;
        // The erase invalidated the iterator, and a screen is registered only once.
        break;
    }
    UpdateDisplayListInCorvane();
}

void SetDisplayManagerHooks(const DisplayManagerHooks& hooks)
{
    // Both hooks are replaced together; a null member turns that call off.
    g_Hooks = hooks;
}

// ---------------------------------------------------------------------------------------------------------------
// Engine-side display functions
// ---------------------------------------------------------------------------------------------------------------

bool IsDisplayAvailable(Screen* screen)
{
    return DisplayManager::Instance()->DisplayAvailable(screen);
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    connection->CreateView(true, true);
    // The surface is built only while it lacks system buffers, so repeated calls do not rebuild
    // it.
    if (!connection->surface.hasSystemBuffers)
    {
        RenderingSurfaceParams params;
        params.msaaSampleCount = 0;
        params.renderW = -1;
        params.renderH = -1;
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // Without player settings, both the 32-bit colour and 24-bit depth formats are chosen.
        params.use32bitColor = settings == nullptr || settings->use32BitDisplayBuffer;
        params.use24bitDepth = settings == nullptr || settings->use24BitDepthBuffer;
        connection->RecreateSurface(params);
    }
    // Whatever context the surface work left current, engine rendering continues on the main
    // display's default framebuffer.
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main != nullptr && main->surface.context != nullptr)
    {
        main->surface.context->MakeCurrent();
        BindDefaultFramebuffer(main->surface);
    }
}

bool GetDisplayExtents(Screen* screen, int& width, int& height)
{
    DisplayConnection* connection = DisplayManager::Instance()->Display(screen);
    if (connection == nullptr)
        return false;
    // This returns true for any registered screen, even when the surface rebuild returned false.
    EnsureDisplaySurface(connection);
    width = int(connection->surface.systemW);
    height = int(connection->surface.systemH);
    return true;
}

bool GetDisplayRenderBuffers(Screen* screen, RenderSurfaceHandle* colour, RenderSurfaceHandle* depth)
{
    DisplayConnection* connection = DisplayManager::Instance()->Display(screen);
    if (connection == nullptr)
        return false;
    EnsureDisplaySurface(connection);
    // Either out-pointer may be null to skip that buffer.
    if (colour != nullptr)
        *colour = connection->surface.corvaneColorBuffer;
    if (depth != nullptr)
        *depth = connection->surface.corvaneDepthBuffer;
    return true;
}

void SetDisplayRenderingResolution(Screen* screen, int width, int height)
{
    DisplayConnection* connection = DisplayManager::Instance()->Display(screen);
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(connection);
    // For a secondary display the new size takes effect at that display's next Present, for
    // example through PresentAllButMain.
    if (connection == DisplayManager::Instance()->MainDisplay())
        RequestResolution(width, height);
    else
        connection->RequestRenderingResolution(float(width), float(height));
}

RenderSurfaceHandle GetMainDisplayColorBuffer()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    return main != nullptr ? main->surface.corvaneColorBuffer : nullptr;
}

bool IsMainDisplayMultisampled()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    // One sample counts as none. For example, 4 samples without the multisample extension gives
    // false.
    return main != nullptr && main->surface.msaaSamples >= 2 && GetRenderingSurfaceExtensions().multisample;
}
