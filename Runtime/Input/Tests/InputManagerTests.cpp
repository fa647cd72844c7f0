/*
 * Drives the input manager frame by frame in the same order as the platform layer and the player
 * loop: key states are reported first, then ProcessInput runs, then InputEndFrame. The first tests
 * use the 15 default axes and read them by name, so their expected numbers follow from the
 * defaults. Keyboard axes move 3 per second, the joystick dead zone is 0.19 and mouse axes scale
 * the delta by 0.1. A table-driven test then installs one custom axis per case and checks its
 * value and raw value after simulated frames. The last test steps the axes by the time manager's
 * delta time.
 */
#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// These are the codes named "right" and "left" in the key-name table.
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
            // Both keys are reported every frame, so a key left out of held is released in that
            // frame.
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
    // 10 frames × 0.01 s × 3 per second gives 0.3, while the raw value is already 1 from the first
    // frame.
    Frames(10, 0.01f, {kRight});
    EXPECT_NEAR(0.3f, input.GetAxis("Horizontal"), 1e-5f);
    EXPECT_EQ(1.0f, input.GetAxisRaw("Horizontal"));

    // Gravity pulls back at the same 3 per second, so 0.1 s takes the value from 0.3 to 0, where
    // it stops.
    Frames(10, 0.01f, {});
    EXPECT_NEAR(0.0f, input.GetAxis("Horizontal"), 1e-5f);

    Frames(10, 0.01f, {kRight});
    Frames(1, 0.01f, {kLeft}); // reversal snaps to 0 in that frame
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    EXPECT_EQ(-1.0f, input.GetAxisRaw("Horizontal"));
    // 10 frames from 0 reach -0.3. The next 100 frames would carry the value to -3.3, but it is
    // clamped at -1.
    Frames(10, 0.01f, {kLeft});
    EXPECT_NEAR(-0.3f, input.GetAxis("Horizontal"), 1e-5f);
    Frames(100, 0.01f, {kLeft});
    EXPECT_EQ(-1.0f, input.GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, BothDirectionsFreezeTheAxisAndTimeScaleZeroFreezesIt)
{
    // 5 frames × 0.02 s × 3 gives 0.3. Holding both keys then gives a raw value of 0 with no
    // gravity, and frames with dt 0 stop gravity too.
    Frames(5, 0.02f, {kRight});
    const float value = input.GetAxis("Horizontal");
    Frames(5, 0.02f, {kRight, kLeft});
    EXPECT_EQ(value, input.GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input.GetAxisRaw("Horizontal"));
    Frames(5, 0.0f, {});
    EXPECT_EQ(value, input.GetAxis("Horizontal"));
}

// The default joystick Horizontal reads row 0, which ProcessInput fills from row 1. A reading at
// or below the 0.19 dead zone gives 0. A larger reading maps to (|r| − 0.19) / 0.81 with its sign,
// so 0.5 gives about 0.3827, and anything past 1 is clamped, so 1.5 gives 1.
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
    // Row 1 axis 1 feeds the joystick Vertical, which is inverted, so 0.5 gives about -0.3827 for
    // both the value and the raw value.
    input.SetJoystickPosition(1, 1, 0.5f);
    input.ProcessInput(0.02f);
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, input.GetAxis("Vertical"), 1e-6f);
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, input.GetAxisRaw("Vertical"), 1e-6f);
}

TEST_F(InputManagerTest, JoystickRowZeroCarriesTheStrongestReading)
{
    // On axis 0, |-0.8| beats 0.6 and the sign is kept. Axis 4 is the equal-magnitude case.
    input.SetJoystickPosition(1, 0, -0.8f);
    input.SetJoystickPosition(2, 0, 0.6f);
    input.SetJoystickPosition(3, 4, 0.3f);
    input.SetJoystickPosition(4, 4, -0.3f);
    input.ProcessInput(0.02f);
    EXPECT_EQ(-0.8f, input.GetJoystickPosition(0, 0));
    EXPECT_EQ(0.3f, input.GetJoystickPosition(0, 4)); // equal magnitudes: the lower joystick wins
    // These writes are out of range (12 rows, 20 axes), so they change nothing and reads of them
    // give 0.
    input.SetJoystickPosition(12, 0, 1.0f);
    input.SetJoystickPosition(0, 20, 1.0f);
    EXPECT_EQ(0.0f, input.GetJoystickPosition(12, 0));
    EXPECT_EQ(0.0f, input.GetJoystickPosition(0, 20));
}

TEST_F(InputManagerTest, StrongerAxisOfTheSameNameWinsAndTiesGoToTheEarlier)
{
    Frames(10, 0.01f, {kRight}); // keyboard Horizontal at 0.3
    input.SetKeyState(kRight, true);
    // -(0.5·0.81 + 0.19) = -0.595, which the dead zone maps back to exactly -0.5. dt 0 holds the
    // keyboard axis at 0.3, so the stronger joystick value wins.
    input.SetJoystickPosition(1, 0, -(0.5f * 0.81f + 0.19f));
    input.ProcessInput(0.0f);
    EXPECT_NEAR(-0.5f, input.GetAxis("Horizontal"), 1e-6f);
    // Exact tie: the keyboard axis at 1 and the joystick clamped to -1; the keyboard comes first in the list.
    Frames(100, 0.01f, {kRight});
    input.SetKeyState(kRight, true);
    input.SetJoystickPosition(1, 0, -1.5f);
    input.ProcessInput(0.0f);
    EXPECT_EQ(1.0f, input.GetAxis("Horizontal"));
    // No axis has this name, so the result is 0.
    EXPECT_EQ(0.0f, input.GetAxis("No Such Axis"));
}

TEST_F(InputManagerTest, KeyEdgesWithinOneFrame)
{
    // 97 is "a", the keyboard Horizontal's alternative negative key. No ProcessInput runs here, so
    // only the key queries are checked.
    input.SetKeyState(97, true);
    input.SetKeyState(97, false);
    EXPECT_TRUE(input.GetKey(97));
    EXPECT_TRUE(input.GetKeyDown(97));
    EXPECT_TRUE(input.GetKeyUp(97));
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey(97));
    EXPECT_FALSE(input.GetKeyDown(97));
    EXPECT_FALSE(input.GetKeyUp(97));

    // The press is still held after InputEndFrame, so the second report finds the key already
    // down.
    input.SetKeyState(97, true);
    input.InputEndFrame();
    input.SetKeyState(97, true); // a repeated report records no edge
    EXPECT_TRUE(input.GetKey(97));
    EXPECT_FALSE(input.GetKeyDown(97));
    input.SetKeyState(100000, true); // outside the sets: ignored
    EXPECT_FALSE(input.GetKey(100000));
    // Key 0 is "no key": a report of it is ignored, so axes with unset keys (Jump has no alternative) stay still.
    input.SetKeyState(0, true);
    EXPECT_FALSE(input.GetKey(0));
    input.ProcessInput(0.1f);
    EXPECT_EQ(0.0f, input.GetAxis("Jump"));
}

TEST_F(InputManagerTest, MouseAxesAreUnsmoothedAndClearedAtFrameEnd)
{
    // The default mouse axes multiply the delta by 0.1: 12 gives 1.2, -3 gives -0.3 and a wheel
    // step of 1 gives 0.1. For mouse axes the raw value equals the value.
    input.SetMouseDelta(12.0f, -3.0f, 1.0f);
    input.ProcessInput(0.02f);
    EXPECT_NEAR(1.2f, input.GetAxis("Mouse X"), 1e-6f);
    EXPECT_NEAR(-0.3f, input.GetAxis("Mouse Y"), 1e-6f);
    EXPECT_NEAR(0.1f, input.GetAxis("Mouse ScrollWheel"), 1e-6f);
    EXPECT_NEAR(12.0f * 0.1f, input.GetAxisRaw("Mouse X"), 1e-6f);
    // InputEndFrame clears the delta, so the next frame reads 0 outright, with no smoothing toward
    // it.
    input.InputEndFrame();
    input.ProcessInput(0.02f);
    EXPECT_EQ(0.0f, input.GetAxis("Mouse X"));
}

TEST_F(InputManagerTest, DefaultAxesAndReset)
{
    const auto& axes = input.GetAxes();
    // Indices follow MakeDefault. [2] is keyboard Fire1 ("left ctrl" 306, "mouse 0" 323), [5] is
    // Jump with no alternative key (0), [14] is joystick Jump ("joystick button 3" 333), and [9]
    // and [10] are joystick Horizontal and Vertical.
    ASSERT_EQ(15u, axes.size());
    EXPECT_EQ("Fire1", axes[2].m_Name);
    EXPECT_EQ(306, axes[2].positiveButton);
    EXPECT_EQ(323, axes[2].altPositiveButton);
    EXPECT_EQ(0, axes[5].altPositiveButton);
    EXPECT_EQ(333, axes[14].positiveButton);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(0.19f, axes[9].dead);

    // ResetInput must clear the ramped axis, the held key and the joystick row.
    Frames(10, 0.01f, {kRight});
    input.SetKeyState(kRight, true);
    input.SetJoystickPosition(3, 3, 1.0f);
    input.ResetInput();
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    EXPECT_FALSE(input.GetKey(kRight));
    EXPECT_EQ(0.0f, input.GetJoystickPosition(3, 3));

    // ResetToDefaults refills an emptied list and clears the composition string.
    input.GetAxes().clear();
    input.m_CompositionString = "ka";
    input.ResetToDefaults();
    EXPECT_EQ(15u, input.GetAxes().size());
    EXPECT_TRUE(input.m_CompositionString.empty());
}

namespace
{
// One frame of simulated input: keys held during the frame, its delta time, and the mouse movement.
struct SimulatedFrame
{
    // Keys not listed in held are released for the frame. With the default dt of 0.05 s, a
    // sensitivity of 3 moves a key axis 0.15 per frame.
    std::vector<int> held;
    float dt = 0.05f;
    float mouseX = 0.0f, mouseY = 0.0f, wheel = 0.0f;
};

struct JoystickReading
{
    int row, axisIndex;
    float value;
};

// One table row holds the axis under test, the joystick readings applied once before the frames,
// the frames themselves, and the expected value and raw value after the last frame.
struct AxisCase
{
    const char* name;
    InputAxis axis;
    std::vector<JoystickReading> joysticks;
    std::vector<SimulatedFrame> frames;
    float value, raw;
};

// A key axis on right and left, with 'd' and 'a' as the alternatives.
InputAxis KeyAxis(float sensitivity, float gravity, bool snap, bool invert)
{
    InputAxis axis("Test");
    axis.MakeKeyAxis(kRight, kLeft, 'd', 'a');
    axis.sensitivity = sensitivity;
    axis.gravity = gravity;
    axis.snap = snap;
    axis.invert = invert;
    return axis;
}

InputAxis MouseAxis(int index, float sensitivity, bool invert)
{
    InputAxis axis("Test");
    axis.MakeMouseAxis(index);
    axis.sensitivity = sensitivity;
    axis.invert = invert;
    return axis;
}

// joyNum selects the row the axis reads. 0 means row 0, which holds the merged strongest reading.
InputAxis JoystickAxis(int joyNum, int index, float sensitivity, float dead)
{
    InputAxis axis("Test");
    axis.MakeJoystickAxis(index);
    axis.joyNum = joyNum;
    axis.sensitivity = sensitivity;
    axis.dead = dead;
    return axis;
}

// Type 7 is none of the three axis types, and the case expects such an axis to stay at 0.
InputAxis OtherType()
{
    InputAxis axis = KeyAxis(3, 3, false, false);
    axis.type = 7;
    return axis;
}

SimulatedFrame Held(std::vector<int> keys, float dt = 0.05f)
{
    SimulatedFrame frame;
    frame.held = std::move(keys);
    frame.dt = dt;
    return frame;
}

SimulatedFrame Mouse(float x, float y, float wheel)
{
    SimulatedFrame frame;
    frame.mouseX = x;
    frame.mouseY = y;
    frame.wheel = wheel;
    return frame;
}
} // namespace

// Each case runs one configured axis over frames of simulated input, as the platform layer and the player loop
// drive it (keys reported before the frame, ProcessInput, InputEndFrame), and checks value and raw value.
TEST(InputAxis, BehaviourOverSimulatedInput)
{
    // Traces at 0.05 s per frame: "ramp up" gives 0.15 + 0.15 = 0.3. "gravity back to 0" gives 0.3
    // − 3·0.05 = 0.15. "reversal without snap" gives 0.3 − 0.15 (sensitivity) − 0.05 (gravity 1) =
    // 0.1. "mouse x" gives 4 × 0.5 = 2. "negative reading" gives (0.6 − 0.2)/0.8 = 0.5, with the
    // sign kept. "before the clamp" gives 0.6 × 2 = 1.2, which ends clamped at 1. "before the dead
    // zone" gives 0.3 × 0.5 = 0.15, below 0.19, so 0.
    const AxisCase cases[] = {
        {"ramp up", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kRight})}, 0.3f, 1.0f},
        {"alternative key", KeyAxis(3, 3, true, false), {}, {Held({'d'}), Held({'d'})}, 0.3f, 1.0f},
        {"clamped at 1", KeyAxis(30, 3, true, false), {}, {Held({kRight}), Held({kRight})}, 1.0f, 1.0f},
        {"gravity back to 0", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kRight}), Held({})}, 0.15f,
         0.0f},
        {"gravity stops at 0", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({}), Held({})}, 0.0f, 0.0f},
        {"no gravity keeps the value", KeyAxis(3, 0, true, false), {}, {Held({kRight}), Held({}), Held({})}, 0.15f,
         0.0f},
        {"snap jumps to 0", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kRight}), Held({kLeft})}, 0.0f,
         -1.0f},
        {"snap then falls", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kLeft}), Held({kLeft})}, -0.15f,
         -1.0f},
        // Without snap the reversal pulls with sensitivity and gravity while the value is still positive.
        {"reversal without snap", KeyAxis(3, 1, false, false), {}, {Held({kRight}), Held({kRight}), Held({kLeft})},
         0.3f - 0.15f - 0.05f, -1.0f},
        {"reversal without snap crossing 0", KeyAxis(3, 1, false, false), {},
         {Held({kRight}), Held({kLeft}), Held({kLeft})}, 0.15f - 0.15f - 0.15f, -1.0f},
        {"both directions freeze", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kRight, kLeft})}, 0.15f,
         0.0f},
        {"time scale 0", KeyAxis(3, 3, true, false), {}, {Held({kRight}), Held({kRight}, 0.0f), Held({}, 0.0f)},
         0.15f, 0.0f},
        {"inverted key axis", KeyAxis(3, 3, true, true), {}, {Held({kRight}), Held({kRight})}, -0.3f, -1.0f},
        {"inverted key axis returns", KeyAxis(3, 3, true, true), {}, {Held({kRight}), Held({kRight}), Held({})},
         -0.15f, 0.0f},
        {"mouse x", MouseAxis(0, 0.5f, false), {}, {Mouse(4, 8, 1)}, 2.0f, 2.0f},
        {"mouse y inverted", MouseAxis(1, 0.5f, true), {}, {Mouse(4, 8, 1)}, -4.0f, -4.0f},
        {"scroll wheel", MouseAxis(5, 0.5f, false), {}, {Mouse(4, 8, 1)}, 0.5f, 0.5f},
        {"mouse not smoothed", MouseAxis(0, 0.5f, false), {}, {Mouse(4, 8, 1), Mouse(0, 0, 0)}, 0.0f, 0.0f},
        {"one joystick's row", JoystickAxis(2, 3, 1, 0.19f), {{1, 3, 0.9f}, {2, 3, 0.5f}}, {SimulatedFrame()},
         (0.5f - 0.19f) / 0.81f, (0.5f - 0.19f) / 0.81f},
        {"any joystick", JoystickAxis(0, 3, 1, 0.19f), {{1, 3, 0.9f}, {2, 3, 0.5f}}, {SimulatedFrame()},
         (0.9f - 0.19f) / 0.81f, (0.9f - 0.19f) / 0.81f},
        {"sensitivity scales before the clamp", JoystickAxis(1, 0, 2, 0.1f), {{1, 0, 0.6f}}, {SimulatedFrame()},
         1.0f, 1.0f},
        {"sensitivity scales before the dead zone", JoystickAxis(1, 0, 0.5f, 0.19f), {{1, 0, 0.3f}},
         {SimulatedFrame()}, 0.0f, 0.0f},
        {"negative reading", JoystickAxis(1, 0, 1, 0.2f), {{1, 0, -0.6f}}, {SimulatedFrame()}, -0.5f, -0.5f},
        {"joystick out of range", JoystickAxis(12, 0, 1, 0.2f), {{1, 0, 0.6f}}, {SimulatedFrame()}, 0.0f, 0.0f},
        {"unknown type is left alone", OtherType(), {}, {Held({kRight}), Held({kRight})}, 0.0f, 0.0f},
    };
    for (const AxisCase& c : cases)
    {
        // Each case gets a fresh manager whose 15 defaults are replaced by the single "Test" axis,
        // so GetAxis reads only that axis.
        InputManager& input = *NewObjectFromCode<InputManager>();
        input.GetAxes().assign(1, c.axis);
        // Joystick readings persist across the frames, since ProcessInput rewrites only row 0.
        for (const JoystickReading& reading : c.joysticks)
            input.SetJoystickPosition(reading.row, reading.axisIndex, reading.value);
        for (const SimulatedFrame& frame : c.frames)
        {
            // All four keys are reported each frame and are released unless listed.
            for (int key : {kRight, kLeft, int('d'), int('a')})
                input.SetKeyState(key, std::find(frame.held.begin(), frame.held.end(), key) != frame.held.end());
            input.SetMouseDelta(frame.mouseX, frame.mouseY, frame.wheel);
            input.ProcessInput(frame.dt);
            input.InputEndFrame();
        }
        EXPECT_NEAR(c.value, input.GetAxis("Test"), 1e-5f) << c.name;
        EXPECT_NEAR(c.raw, input.GetAxisRaw("Test"), 1e-5f) << c.name;
        DestroySingleObject(&input);
    }
}

// The player loop's form steps the axes by the time manager's delta time, time scale included.
TEST(InputManager, PlayerLoopFormUsesTheTimeManagersDeltaTime)
{
    // Expected value: the default keyboard rate of 3 per second × 0.02 s × the time scale, so
    // 0.06, 0.03 and 0.
    const struct
    {
        float timeScale;
        float horizontal;
    } cases[] = {{1.0f, 3.0f * 0.02f}, {0.5f, 3.0f * 0.01f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // Empties the manager context, so the first ProcessInput() call runs with no time manager
        // and steps by 0.
        ResetManagerContext();
        InputManager& input = *NewObjectFromCode<InputManager>();
        input.SetKeyState(kRight, true);
        input.ProcessInput(); // no time manager yet: nothing moves
        EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));

        TimeManager* time = NewObjectFromCode<TimeManager>();
        // Puts the time manager in its context slot so ProcessInput() can find it.
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->SetTimeScale(c.timeScale);
        time->Update();
        time->Update(); // the first frame after a reset advances by a fixed 0.02 s times the scale
        input.ProcessInput();
        EXPECT_NEAR(c.horizontal, input.GetAxis("Horizontal"), 1e-6f) << c.timeScale;
        DestroySingleObject(time);
        DestroySingleObject(&input);
    }
    // Leaves the context empty for the tests that follow.
    ResetManagerContext();
}
