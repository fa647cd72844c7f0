// Axis-aligned rectangle (x, y, width, height): 16 bytes, shared with the managed Rect.
#pragma once

#include "Runtime/Math/Vector2.h"

// Stored as a minimum corner plus a size, and the maximum edges are derived from them, so a
// negative width or height is kept as given rather than reordered.
struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMin() const { return x; }
    float GetYMin() const { return y; }
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width * 0.5f, y + height * 0.5f); }
    // Zero or negative size counts as empty. SetMinMax(5, 0, 3, 1) gives width -2, so the
    // rectangle is empty and Contains accepts no point.
    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }

    void Set(float inX, float inY, float inWidth, float inHeight)
    {
        x = inX;
        y = inY;
        width = inWidth;
        height = inHeight;
    }
    void SetMinMax(float xMin, float yMin, float xMax, float yMax)
    {
        x = xMin;
        y = yMin;
        width = xMax - xMin;
        height = yMax - yMin;
    }
    // Scales about the origin, not about the rectangle's own corner: (1, 1, 2, 2) scaled by (2, 3)
    // becomes (2, 3, 4, 6).
    void Scale(float dx, float dy)
    {
        x *= dx;
        width *= dx;
        y *= dy;
        height *= dy;
    }
    void Move(float dx, float dy)
    {
        x += dx;
        y += dy;
    }

    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool Contains(const Vector2f& p) const { return Contains(p.x, p.y); }
    // The comparisons are strict, so rectangles that only share an edge do not overlap. For o =
    // (1, 0, 1, 1) against (0, 0, 1, 1), o.x < GetXMax() is 1 < 1, which is false.
    bool Overlaps(const Rectf& o) const
    {
        return o.GetXMax() > x && o.x < GetXMax() && o.GetYMax() > y && o.y < GetYMax();
    }

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }

    CORVANE_MATH_TRANSFER("Rectf", true)
};

template <class TransferFunction> void Rectf::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}

// The overlap of two rectangles; a zero-sized rectangle at the clamped position when they do not overlap.
inline Rectf Intersection(const Rectf& a, const Rectf& b)
{
    float xMin = FloatMax(a.x, b.x), yMin = FloatMax(a.y, b.y);
    // Clamping the maximum to at least the minimum keeps the size at zero rather than negative.
    // With a = (0, 0, 1, 1) and b = (3, 0, 1, 1), xMin is 3 and min(1, 4) is 1, so xMax becomes 3
    // and the width 0.
    float xMax = FloatMax(xMin, FloatMin(a.GetXMax(), b.GetXMax()));
    float yMax = FloatMax(yMin, FloatMin(a.GetYMax(), b.GetYMax()));
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

static_assert(sizeof(Rectf) == 16, "Rectf is shared with managed code");
