/*
 * Turns joystick, mouse or key input into one axis value per frame, and offers a preset for each
 * kind. Update reads the InputManager by type and applies sensitivity, dead zone, snap and
 * gravity; the Make presets set the tuning fields it reads. Key axes carry their value across
 * frames, so Update runs once per frame with that frame's deltaTime.
 */
#include "Runtime/Input/InputAxis.h"

#include <algorithm>

#include "Runtime/Input/InputManager.h"

InputAxis::InputAxis(const std::string& name)
    : m_Name(name)
{
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is the inverted one; undo that before stepping.
    if (invert)
        m_Value = -m_Value;

    switch (type)
    {
        case kJoystickAxis:
        {
            // Clamp the scaled value to -1..1, zero it inside the dead zone, and rescale the rest
            // so output starts at 0 at the dead-zone edge: with dead 0.19, v 0.595 gives (0.595 -
            // 0.19) / 0.81 = 0.5.
            m_RawValue = input.GetJoystickPosition(joyNum, axis);
            const float v = m_RawValue * sensitivity;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if (v > -dead && v < dead)
                m_Value = 0.0f;
            else if (v > 0.0f)
                m_Value = (v - dead) / (1.0f - dead);
            else
                m_Value = -((-v - dead) / (1.0f - dead));
            break;
        }
        case kMouseMovement:
        {
            // Axis 0 is x, 1 is y and any other index the wheel; the scaled delta is not clamped.
            const float d = axis == 0 ? input.GetMouseDelta().x : axis == 1 ? input.GetMouseDelta().y
                                                                            : input.GetMouseDelta().wheel;
            m_RawValue = d;
            m_Value = d * sensitivity;
            break;
        }
        case kKeyOrButton:
        {
            const bool pos = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
            const bool neg = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
            m_RawValue = 0.0f;
            // Both directions held: the value stays where it is, raw reads 0 and no gravity is
            // applied.
            if (pos && neg)
                break;
            if (pos)
            {
                // With snap, pressing against the current sign jumps to 0 at once; without it,
                // gravity adds to sensitivity while still on the other side: with both 3 and
                // deltaTime 0.1, -0.5 becomes -0.2 and then 0.1.
                if (snap && m_Value < 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value += sensitivity * deltaTime;
                    if (m_Value < 0.0f)
                        m_Value += gravity * deltaTime;
                }
                m_Value = std::min(m_Value, 1.0f);
                m_RawValue = 1.0f;
            }
            else if (neg)
            {
                if (snap && m_Value > 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value -= sensitivity * deltaTime;
                    if (m_Value > 0.0f)
                        m_Value -= gravity * deltaTime;
                }
                m_Value = std::max(m_Value, -1.0f);
                m_RawValue = -1.0f;
            }
            else
            {
                DoGravity(deltaTime);
            }
            break;
        }
        default:
            break;
    }

    // Reapplies the inversion undone at the top, so the stored value stays inverted between calls.
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::DoGravity(float deltaTime)
{
    // Steps toward 0 by gravity * deltaTime without crossing it: 0.1 with a step of 0.3 ends at 0.
    if (gravity == 0.0f)
        return;
    const float step = gravity * deltaTime;
    if (m_Value > 0.0f)
        m_Value = std::max(m_Value - step, 0.0f);
    else if (m_Value < 0.0f)
        m_Value = std::min(m_Value + step, 0.0f);
}

void InputAxis::MakeKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kKeyOrButton;
    // A held key takes about a third of a second to go from 0 to 1, and as long to fall back.
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

void InputAxis::MakeButtonAxis(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = altNegativeButton = 0;
    type = kKeyOrButton;
    // A rate of 1000 reaches 1, or falls back to 0, in one step at any deltaTime of 0.001 or more.
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouseAxis(int axisIndex)
{
    type = kMouseMovement;
    axis = axisIndex;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int axisIndex)
{
    // Unlike the other presets, this one also clears invert.
    type = kJoystickAxis;
    axis = axisIndex;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}
