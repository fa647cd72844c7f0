// One configured input axis: keys, a mouse movement or a joystick axis turned into a smoothed value in [-1, 1].
#pragma once

#include <string>

#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/SerializeTraits.h"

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

    DECLARE_TRANSFER_NO_PPTR(InputAxis)
public:
    explicit InputAxis(const std::string& name = std::string());
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;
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

    // Key fields go to files as key names: a code without a name is written empty, and a name that is empty or
    // not in the table reads as 0 (the axis ignores that key).
    template<class TransferFunction>
    static void TransferKey(TransferFunction& transfer, int& key, const char* name);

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

template<class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int& key, const char* name)
{
    std::string keyName;
    if constexpr (TransferFunction::IsWriting())
        keyName = KeyToString(key);
    transfer.Transfer(keyName, name, 0x800);
    if constexpr (TransferFunction::IsReading())
        key = StringToKey(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);
    TransferKey(transfer, negativeButton, "negativeButton");
    TransferKey(transfer, positiveButton, "positiveButton");
    TransferKey(transfer, altNegativeButton, "altNegativeButton");
    TransferKey(transfer, altPositiveButton, "altPositiveButton");
    TRANSFER(gravity);
    TRANSFER(dead);
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    TRANSFER(snap);
    TRANSFER(invert);
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    TRANSFER(axis);
    TRANSFER(joyNum);
}
