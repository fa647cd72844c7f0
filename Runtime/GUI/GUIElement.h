// GUIElement: the abstract base of the behaviours that the GUI layer draws in camera space (text and texture
// elements derive from it). It answers the GUI layer's hit test from the element's screen rectangle.
//
// GUIElement has no class record of its own: the registry knows its concrete classes, which name Behaviour's
// record as their base through it. Main thread only.
#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement : public Behaviour
{
public:
    typedef Behaviour Super;

    explicit GUIElement(MemoryLabel label, CreationMode mode = kCreateDefault) : Behaviour(label, mode) {}
    ~GUIElement() override;

    // Draws the element; the camera rectangle is the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in the camera rectangle's pixel space, (x, y) its corner of least coordinates.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether the point (in the pixel space of GetScreenRect) lies in the element's rectangle. The rectangle is
    // half-open: its edges at x and y belong to it, those at x + width and y + height do not. So a rectangle of
    // zero or negative size holds no point, and a NaN in the point or the rectangle answers false.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};
