// The input manager (class 13, manager-context slot 1): raw key, mouse and joystick state, and the configured axes
// computed from it once per frame. The axes are serialized settings read from "mainData"; a manager made without
// data carries the 15 default axes.
// Main thread only: the platform layer writes raw state between frames, the player loop updates the axes,
// scripts read them.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/DynamicBitset.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"

class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kJoystickRows = 12,
        kJoystickAxes = 20,
        kFirstMouseButton = 323,
    };
    struct MouseDelta
    {
        float x = 0.0f;
        float y = 0.0f;
        float wheel = 0.0f;
    };

    explicit InputManager(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~InputManager() override {}

    // The consistency check after loading clears all input state.
    void CheckConsistency() override { ResetInput(); }

    // Merges the joystick rows into row 0 and updates every axis in list order with the frame's delta time.
    void ProcessInput(float deltaTime);
    // The player loop's form: the time manager's current delta time, which includes the time scale (0 while no
    // time manager exists).
    void ProcessInput();
    // The value of largest magnitude among the axes of that name (the earlier axis wins a tie); 0 when none.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;

    void SetKeyState(int key, bool down);
    bool GetKey(int key) const { return m_CurrentKeyState.Test(key) || m_ThisFrameKeyDown.Test(key); }
    bool GetKeyDown(int key) const { return m_ThisFrameKeyDown.Test(key); }
    bool GetKeyUp(int key) const { return m_ThisFrameKeyUp.Test(key); }
    bool GetMouseButton(int button) const { return GetKey(kFirstMouseButton + button); }

    void SetJoystickPosition(int row, int axisIndex, float value);
    float GetJoystickPosition(int row, int axisIndex) const;

    void InputEndFrame();
    void ResetInput();
    void ResetToDefaults() override;

    const MouseDelta& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(float x, float y, float wheel);
    float GetMouseX() const { return m_MouseX; }
    float GetMouseY() const { return m_MouseY; }
    void SetMousePosition(float x, float y);

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool value) { m_ShouldQuit = value; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    std::string m_CompositionString;
    float m_CompositionCursorX = 0.0f;
    float m_CompositionCursorY = 0.0f;

private:
    void MakeDefault();

    std::vector<InputAxis> m_Axes;
    DynamicBitset m_CurrentKeyState;
    DynamicBitset m_ThisFrameKeyDown;
    DynamicBitset m_ThisFrameKeyUp;
    MouseDelta m_MouseDelta;
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    float m_Joysticks[kJoystickRows][kJoystickAxes] = {};
    bool m_TextFieldInput = false;
    bool m_ShouldQuit = false;
};

// The manager-context entry 1; null while the managers are not loaded.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// Class start-up: registers the input manager with the class registry, with the key-name tables built at class
// initialisation and freed at clean-up.
void RegisterInputClasses();
