// Names of key codes 0..569 ("left ctrl", "mouse 0", "joystick 2 button 5") and the lookups between codes and names.
// The tables are built once at input-manager class initialisation; before that every lookup answers "no key".
#pragma once

#include <string>

enum
{
    kKeyCodeCount = 570,
    kFirstJoystickButton = 330,
    kJoystickCount = 12,
    kJoystickButtonCount = 20,
};

void InitializeKeyNames();
void CleanupKeyNames();

// The code stored under exactly this name (case matters); 0 when there is none.
int StringToKey(const std::string& name);
// The name of a code; empty when the code has none.
std::string KeyToString(int keyCode);
