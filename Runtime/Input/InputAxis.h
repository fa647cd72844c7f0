// One configured input axis: keys, a mouse movement or a joystick axis turned into a smoothed value in [-1, 1].
#pragma once

#include <string>

class InputManager;

class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    explicit InputAxis(const std::string& name = std::string());
    virtual ~InputAxis() {}

    // One frame: deltaTime is the frame's scaled delta time, so a time scale of 0 freezes key axes.
    virtual void Update(const InputManager& input, float deltaTime);
    // Raw value for key axes (-1, 0 or 1); the value itself for mouse and joystick axes.
    float GetValueRaw() const { return type == kKeyOrButton ? m_RawValue : m_Value; }
    float GetValue() const { return m_Value; }
    void ResetValue() { m_Value = m_RawValue = 0.0f; }

    void MakeKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void MakeButtonAxis(int positive, int altPositive);
    void MakeMouseAxis(int axisIndex);
    void MakeJoystickAxis(int axisIndex);

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = kKeyOrButton;
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void DoGravity(float deltaTime);

    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};
