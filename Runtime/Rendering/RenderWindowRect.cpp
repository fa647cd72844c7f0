// The stored window rectangle; the render manager adopts it when it exists.
#include "Runtime/Rendering/RenderWindowRect.h"

namespace
{
Rectf g_WindowRect(0.0f, 0.0f, 0.0f, 0.0f);
} // namespace

void SetRenderWindowRect(const Rectf& rect)
{
    g_WindowRect = rect;
}

const Rectf& GetRenderWindowRect()
{
    return g_WindowRect;
}
