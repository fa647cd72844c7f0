// The render manager's window rectangle: the screen area cameras render into, in pixels. Set by the screen manager
// and the graphics device's creation, saved and restored around the shell's scaling blit. Main thread only.
#pragma once

#include "Runtime/Math/Rect.h"

void SetRenderWindowRect(const Rectf& rect);
const Rectf& GetRenderWindowRect();
