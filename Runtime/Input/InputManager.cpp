/*
 * Keeps the raw key, mouse and joystick state that the platform writes between frames, and steps
 * the configured axes from that state once per frame. ProcessInput first folds the joystick rows
 * into row 0 and then updates each axis in list order. GetAxis and GetAxisRaw then merge all axes
 * that share a name, choosing by magnitude. InputEndFrame must follow each frame so that key edges
 * and the mouse delta last exactly one frame. The constructor and ResetToDefaults fill the list
 * with 15 default axes, and reading serialized data replaces that list.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Time/TimeManager.h"

IMPLEMENT_CLASS(InputManager)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)

namespace
{
// The class registry runs these two functions as this class's initialise and clean-up callbacks
// (see RegisterInputClasses). Every name-to-code lookup depends on the tables they build.
void InitializeInputManagerClass()
{
    InitializeKeyNames();
}

void CleanupInputManagerClass()
{
    CleanupKeyNames();
}
} // namespace

// The bit sets are sized to kKeyCodeCount, so every named code from 0 to 569 has a bit. Because
// MakeDefault runs here, even a manager that is about to be read starts with the defaults, which
// reading then replaces.
InputManager::InputManager(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentKeyState(kKeyCodeCount), m_ThisFrameKeyDown(kKeyCodeCount),
      m_ThisFrameKeyUp(kKeyCodeCount)
{
    MakeDefault();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Reading resizes the list to the stored count and reads each axis in place.
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// Row 0 is rebuilt each frame from rows 1 to 11, so anything written to row 0 is lost here. For
// each axis index the reading of largest magnitude is kept, and the strict comparison keeps the
// lower row on a tie: rows 3 and 4 at 0.3 and -0.3 give 0.3. Axes update after the merge, so an
// axis reading row 0 sees this frame's strongest value.
void InputManager::ProcessInput(float deltaTime)
{
    float* anyJoystick = m_Joysticks[0];
    for (int i = 0; i < kJoystickAxes; ++i)
        anyJoystick[i] = 0.0f;
    for (int row = 1; row < kJoystickRows; ++row)
    {
        for (int i = 0; i < kJoystickAxes; ++i)
        {
            if (std::fabs(m_Joysticks[row][i]) > std::fabs(anyJoystick[i]))
                anyJoystick[i] = m_Joysticks[row][i];
        }
    }
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Magnitudes are compared, so keyboard 0.3 against joystick -0.5 gives -0.5. Keyboard 1 against
// joystick -1 gives 1, because the keyboard axis is earlier in the list.
float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    }
    return result;
}

// Same merge over raw values. For a key axis the raw value is the -1/0/1 direction, so a held key
// already gives 1 while the smoothed value is still ramping.
float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    }
    return result;
}

// An edge bit is set only when the state changes, so a repeated down report adds no press. A press
// and a release before InputEndFrame leave both edge bits set and the current bit clear, and
// GetKey still reports the key held through the down bit.
void InputManager::SetKeyState(int key, bool down)
{
    // 0 is "no key": recording it would make every axis with an unset key see it held. Codes past the sets are
    // ignored by the bit set itself.
    if (key <= 0)
        return;
    if (down && !m_CurrentKeyState.Test(key))
        m_ThisFrameKeyDown.Set(key);
    if (!down && m_CurrentKeyState.Test(key))
        m_ThisFrameKeyUp.Set(key);
    m_CurrentKeyState.Set(key, down);
}

void InputManager::SetJoystickPosition(int row, int axisIndex, float value)
{
    if (row < 0 || row >= kJoystickRows || axisIndex < 0 || axisIndex >= kJoystickAxes)
        return;
    m_Joysticks[row][axisIndex] = value;
}

float InputManager::GetJoystickPosition(int row, int axisIndex) const
{
    if (row < 0 || row >= kJoystickRows || axisIndex < 0 || axisIndex >= kJoystickAxes)
        return 0.0f;
    return m_Joysticks[row][axisIndex];
}

// Only per-frame data is cleared here: held keys and joystick rows persist. Because the mouse
// delta resets, a mouse axis reads 0 next frame unless a new delta arrives.
void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.ResetAll();
    m_ThisFrameKeyUp.ResetAll();
    m_MouseDelta = MouseDelta();
}

// Unlike InputEndFrame, this also clears held keys, every joystick row and each axis's smoothed
// and raw values. The axis list itself is kept.
void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    m_CurrentKeyState.ResetAll();
    m_ThisFrameKeyDown.ResetAll();
    m_ThisFrameKeyUp.ResetAll();
    memset(m_Joysticks, 0, sizeof(m_Joysticks));
    m_MouseDelta = MouseDelta();
}

// Only the axis list and the composition string are rebuilt; key, mouse and joystick state stay as
// they are.
void InputManager::ResetToDefaults()
{
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::SetMouseDelta(float x, float y, float wheel)
{
    m_MouseDelta.x = x;
    m_MouseDelta.y = y;
    m_MouseDelta.wheel = wheel;
}

void InputManager::SetMousePosition(float x, float y)
{
    m_MouseX = x;
    m_MouseY = y;
}

void InputManager::MakeDefault()
{
    // The tables are normally built at class initialisation; without them every default key would be 0.
    InitializeKeyNames();
    // Each helper copies a configured axis into the list. List order decides GetAxis ties, and
    // repeated names let GetAxis merge keyboard and joystick axes. A null alternative becomes code
    // 0, which the axis ignores.
    auto keyAxis = [this](const char* name, const char* pos, const char* neg, const char* altPos, const char* altNeg) {
        InputAxis axis(name);
        axis.MakeKeyAxis(StringToKey(pos), StringToKey(neg), StringToKey(altPos), StringToKey(altNeg));
        m_Axes.push_back(axis);
    };
    auto buttonAxis = [this](const char* name, const char* pos, const char* altPos) {
        InputAxis axis(name);
        axis.MakeButtonAxis(StringToKey(pos), altPos ? StringToKey(altPos) : 0);
        m_Axes.push_back(axis);
    };
    auto mouseAxis = [this](const char* name, int index) {
        InputAxis axis(name);
        axis.MakeMouseAxis(index);
        m_Axes.push_back(axis);
    };
    auto joystickAxis = [this](const char* name, int index, bool invert) {
        InputAxis axis(name);
        axis.MakeJoystickAxis(index);
        axis.invert = invert;
        m_Axes.push_back(axis);
    };

    // The resulting indices are: keyboard Horizontal and Vertical 0 and 1, keyboard buttons 2 to
    // 5, mouse 6 to 8, joystick Horizontal and Vertical 9 and 10, joystick buttons 11 to 14. For
    // example "left ctrl" is code 306 and "joystick button 3" is 333.
    keyAxis("Horizontal", "right", "left", "d", "a");
    keyAxis("Vertical", "up", "down", "w", "s");
    buttonAxis("Fire1", "left ctrl", "mouse 0");
    buttonAxis("Fire2", "left alt", "mouse 1");
    buttonAxis("Fire3", "left cmd", "mouse 2");
    buttonAxis("Jump", "space", nullptr);
    mouseAxis("Mouse X", 0);
    mouseAxis("Mouse Y", 1);
    mouseAxis("Mouse ScrollWheel", 2);
    joystickAxis("Horizontal", 0, false);
    joystickAxis("Vertical", 1, true);
    buttonAxis("Fire1", "joystick button 0", nullptr);
    buttonAxis("Fire2", "joystick button 1", nullptr);
    buttonAxis("Fire3", "joystick button 2", nullptr);
    buttonAxis("Jump", "joystick button 3", nullptr);
}

InputManager& GetInputManager()
{
    // Reads the context slot directly and returns it as a reference, so the managers must already
    // be loaded. The pointer form below also passes the input manager's class ID.
    return *static_cast<InputManager*>(GetManagerFromContext(ManagerContext::kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kInputManager, ClassID(InputManager)));
}

void RegisterInputClasses()
{
    RegisterClassCallbacks(ClassID(InputManager), &InputManager::RegisterClass, &InitializeInputManagerClass, nullptr,
                           &CleanupInputManagerClass);
}
