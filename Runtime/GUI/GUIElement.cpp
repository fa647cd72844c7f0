#include "Runtime/GUI/GUIElement.h"

GUIElement::~GUIElement() = default;

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf rect = GetScreenRect(cameraRect);
    // Ordered comparisons in this order, sums in single precision: NaN anywhere fails one of them.
    if (!(rect.x <= point.x))
        return false;
    if (!(point.x < rect.x + rect.width))
        return false;
    if (!(rect.y <= point.y))
        return false;
    return point.y < rect.y + rect.height;
}
