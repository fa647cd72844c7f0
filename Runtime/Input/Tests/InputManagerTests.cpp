#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const int kRight = 275, kLeft = 276;

class InputManagerTest : public ::testing::Test
{
protected:
    InputManager& input = *NewObjectFromCode<InputManager>();
    ~InputManagerTest() override { DestroySingleObject(&input); }

    // Runs frames of dt seconds with the given keys held (reported before each frame, as the platform does).
    void Frames(int count, float dt, std::initializer_list<int> held)
    {
        for (int i = 0; i < count; ++i)
        {
            for (int key : {kRight, kLeft})
                input.SetKeyState(key, std::find(held.begin(), held.end(), key) != held.end());
            input.ProcessInput(dt);
            input.InputEndFrame();
        }
    }
};
} // namespace

TEST_F(InputManagerTest, KeyAxisRampsSnapsAndFallsBack)
{
    Frames(10, 0.01f, {kRight});
    EXPECT_NEAR(0.3f, input.GetAxis("Horizontal"), 1e-5f);
    EXPECT_EQ(1.0f, input.GetAxisRaw("Horizontal"));

    Frames(10, 0.01f, {});
    EXPECT_NEAR(0.0f, input.GetAxis("Horizontal"), 1e-5f);

    Frames(10, 0.01f, {kRight});
    Frames(1, 0.01f, {kLeft}); // reversal snaps to 0 in that frame
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    EXPECT_EQ(-1.0f, input.GetAxisRaw("Horizontal"));
    Frames(10, 0.01f, {kLeft});
    EXPECT_NEAR(-0.3f, input.GetAxis("Horizontal"), 1e-5f);
    Frames(100, 0.01f, {kLeft});
    EXPECT_EQ(-1.0f, input.GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, BothDirectionsFreezeTheAxisAndTimeScaleZeroFreezesIt)
{
    Frames(5, 0.02f, {kRight});
    const float value = input.GetAxis("Horizontal");
    Frames(5, 0.02f, {kRight, kLeft});
    EXPECT_EQ(value, input.GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input.GetAxisRaw("Horizontal"));
    Frames(5, 0.0f, {});
    EXPECT_EQ(value, input.GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, JoystickDeadZoneSensitivityClampAndInvert)
{
    struct Case
    {
        float reading;
        float horizontal;
    } cases[] = {{0.5f, (0.5f - 0.19f) / 0.81f}, {0.1f, 0.0f}, {1.5f, 1.0f}, {-0.5f, -(0.5f - 0.19f) / 0.81f},
                 {-2.0f, -1.0f}, {0.19f, (0.19f - 0.19f) / 0.81f}};
    for (const Case& c : cases)
    {
        input.SetJoystickPosition(1, 0, c.reading);
        input.ProcessInput(0.02f);
        EXPECT_NEAR(c.horizontal, input.GetAxis("Horizontal"), 1e-6f) << c.reading;
    }
    input.SetJoystickPosition(1, 0, 0.0f);
    input.SetJoystickPosition(1, 1, 0.5f);
    input.ProcessInput(0.02f);
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, input.GetAxis("Vertical"), 1e-6f);
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, input.GetAxisRaw("Vertical"), 1e-6f);
}

TEST_F(InputManagerTest, JoystickRowZeroCarriesTheStrongestReading)
{
    input.SetJoystickPosition(1, 0, -0.8f);
    input.SetJoystickPosition(2, 0, 0.6f);
    input.SetJoystickPosition(3, 4, 0.3f);
    input.SetJoystickPosition(4, 4, -0.3f);
    input.ProcessInput(0.02f);
    EXPECT_EQ(-0.8f, input.GetJoystickPosition(0, 0));
    EXPECT_EQ(0.3f, input.GetJoystickPosition(0, 4)); // equal magnitudes: the lower joystick wins
    input.SetJoystickPosition(12, 0, 1.0f);
    input.SetJoystickPosition(0, 20, 1.0f);
    EXPECT_EQ(0.0f, input.GetJoystickPosition(12, 0));
    EXPECT_EQ(0.0f, input.GetJoystickPosition(0, 20));
}

TEST_F(InputManagerTest, StrongerAxisOfTheSameNameWinsAndTiesGoToTheEarlier)
{
    Frames(10, 0.01f, {kRight}); // keyboard Horizontal at 0.3
    input.SetKeyState(kRight, true);
    input.SetJoystickPosition(1, 0, -(0.5f * 0.81f + 0.19f));
    input.ProcessInput(0.0f);
    EXPECT_NEAR(-0.5f, input.GetAxis("Horizontal"), 1e-6f);
    // Exact tie: the keyboard axis at 1 and the joystick clamped to -1; the keyboard comes first in the list.
    Frames(100, 0.01f, {kRight});
    input.SetKeyState(kRight, true);
    input.SetJoystickPosition(1, 0, -1.5f);
    input.ProcessInput(0.0f);
    EXPECT_EQ(1.0f, input.GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input.GetAxis("No Such Axis"));
}

TEST_F(InputManagerTest, KeyEdgesWithinOneFrame)
{
    input.SetKeyState(97, true);
    input.SetKeyState(97, false);
    EXPECT_TRUE(input.GetKey(97));
    EXPECT_TRUE(input.GetKeyDown(97));
    EXPECT_TRUE(input.GetKeyUp(97));
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey(97));
    EXPECT_FALSE(input.GetKeyDown(97));
    EXPECT_FALSE(input.GetKeyUp(97));

    input.SetKeyState(97, true);
    input.InputEndFrame();
    input.SetKeyState(97, true); // a repeated report records no edge
    EXPECT_TRUE(input.GetKey(97));
    EXPECT_FALSE(input.GetKeyDown(97));
    input.SetKeyState(100000, true); // outside the sets: ignored
    EXPECT_FALSE(input.GetKey(100000));
}

TEST_F(InputManagerTest, MouseAxesAreUnsmoothedAndClearedAtFrameEnd)
{
    input.SetMouseDelta(12.0f, -3.0f, 1.0f);
    input.ProcessInput(0.02f);
    EXPECT_NEAR(1.2f, input.GetAxis("Mouse X"), 1e-6f);
    EXPECT_NEAR(-0.3f, input.GetAxis("Mouse Y"), 1e-6f);
    EXPECT_NEAR(0.1f, input.GetAxis("Mouse ScrollWheel"), 1e-6f);
    EXPECT_NEAR(12.0f * 0.1f, input.GetAxisRaw("Mouse X"), 1e-6f);
    input.InputEndFrame();
    input.ProcessInput(0.02f);
    EXPECT_EQ(0.0f, input.GetAxis("Mouse X"));
}

TEST_F(InputManagerTest, DefaultAxesAndReset)
{
    const auto& axes = input.GetAxes();
    ASSERT_EQ(15u, axes.size());
    EXPECT_EQ("Fire1", axes[2].m_Name);
    EXPECT_EQ(306, axes[2].positiveButton);
    EXPECT_EQ(323, axes[2].altPositiveButton);
    EXPECT_EQ(0, axes[5].altPositiveButton);
    EXPECT_EQ(333, axes[14].positiveButton);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(0.19f, axes[9].dead);

    Frames(10, 0.01f, {kRight});
    input.SetKeyState(kRight, true);
    input.SetJoystickPosition(3, 3, 1.0f);
    input.ResetInput();
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    EXPECT_FALSE(input.GetKey(kRight));
    EXPECT_EQ(0.0f, input.GetJoystickPosition(3, 3));

    input.GetAxes().clear();
    input.m_CompositionString = "ka";
    input.ResetToDefaults();
    EXPECT_EQ(15u, input.GetAxes().size());
    EXPECT_TRUE(input.m_CompositionString.empty());
}
