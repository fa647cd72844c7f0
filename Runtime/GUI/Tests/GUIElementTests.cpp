// The GUI element's hit test: the half-open rectangle, empty and negative sizes, NaN in the point or the rectangle,
// and the camera rectangle passed through to the element.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

enum
{
    CLASS_RectElement = 219,
};

namespace
{
// An element whose screen rectangle is whatever the test says, and which records the camera rectangle it got.
class RectElement : public GUIElement
{
    REGISTER_DERIVED_CLASS(RectElement, GUIElement)
public:
    explicit RectElement(MemoryLabel label, CreationMode mode = kCreateDefault) : GUIElement(label, mode) {}

    void RenderGUIElement(const Rectf&) override {}
    Rectf GetScreenRect(const Rectf& cameraRect) override
    {
        seenCamera = cameraRect;
        ++calls;
        return rect;
    }

    Rectf rect{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf seenCamera{0.0f, 0.0f, 0.0f, 0.0f};
    int calls = 0;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

IMPLEMENT_CLASS(RectElement)

class GUIElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RestartObjectCore();
        RectElement::RegisterClass();
        BuildClassDerivationMatrix();
        element = NewObjectFromCode<RectElement>();
    }
    void TearDown() override
    {
        DestroyEveryLiveObject();
        StopObjectCore();
    }

    RectElement* element = nullptr;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(GUIElementTest, HitTestIsHalfOpenAndFalseForEmptyRectanglesAndNaN)
{
    struct Case
    {
        Rectf rect;
        Vector2f point;
        bool hit;
    };
    const Rectf r(10.0f, 20.0f, 30.0f, 40.0f);
    const Case cases[] = {
        {r, {25.0f, 40.0f}, true},
        {r, {10.0f, 40.0f}, true},  // left edge
        {r, {25.0f, 20.0f}, true},  // bottom edge
        {r, {10.0f, 20.0f}, true},  // corner of least coordinates
        {r, {40.0f, 40.0f}, false}, // x + width
        {r, {25.0f, 60.0f}, false}, // y + height
        {r, {39.999f, 59.999f}, true},
        {r, {9.999f, 40.0f}, false},
        {r, {25.0f, 19.999f}, false},
        {{10.0f, 20.0f, 0.0f, 40.0f}, {10.0f, 30.0f}, false}, // zero width
        {{10.0f, 20.0f, 30.0f, 0.0f}, {20.0f, 20.0f}, false}, // zero height
        {{10.0f, 20.0f, -30.0f, 40.0f}, {0.0f, 30.0f}, false},
        {{10.0f, 20.0f, 30.0f, -40.0f}, {20.0f, 0.0f}, false},
        {{10.0f, 20.0f, -30.0f, -40.0f}, {10.0f, 20.0f}, false},
        {r, {kNaN, 40.0f}, false},
        {r, {25.0f, kNaN}, false},
        {{kNaN, 20.0f, 30.0f, 40.0f}, {25.0f, 40.0f}, false},
        {{10.0f, kNaN, 30.0f, 40.0f}, {25.0f, 40.0f}, false},
        {{10.0f, 20.0f, kNaN, 40.0f}, {25.0f, 40.0f}, false},
        {{10.0f, 20.0f, 30.0f, kNaN}, {25.0f, 40.0f}, false},
        // The far edge is a single-precision sum: 1e8 + 4 rounds to 1e8, so nothing lies in that sliver.
        {{1.0e8f, 0.0f, 4.0f, 1.0f}, {1.0e8f, 0.5f}, false},
    };
    for (const Case& c : cases)
    {
        element->rect = c.rect;
        EXPECT_EQ(c.hit, element->HitTest(c.point, Rectf(0.0f, 0.0f, 320.0f, 480.0f)))
            << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height << " at " << c.point.x
            << "," << c.point.y;
    }
}

TEST_F(GUIElementTest, HitTestAsksTheElementOnceWithTheCameraRectangle)
{
    element->rect = Rectf(0.0f, 0.0f, 10.0f, 10.0f);
    const Rectf camera(5.0f, 6.0f, 640.0f, 480.0f);
    EXPECT_TRUE(element->HitTest(Vector2f(1.0f, 1.0f), camera));
    EXPECT_EQ(1, element->calls);
    EXPECT_EQ(camera, element->seenCamera);
    EXPECT_TRUE(element->IsDerivedFrom(ClassID(Behaviour)));
}
