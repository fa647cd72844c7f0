/*
 * Builds two lookup tables between key codes and their names and answers lookups from them.
 * InitializeKeyNames fills the code-to-name map range by range and then inverts it;
 * CleanupKeyNames frees both maps. Both maps live on the heap behind file-scope pointers, so the
 * tables exist only between those two calls, and lookups made outside that span answer 0 or an
 * empty name.
 */
#include "Runtime/Input/KeyNames.h"

#include <map>

#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Built and freed on the main thread during engine initialisation and shut-down; read-only in between.
std::map<int, std::string>* g_KeyToName = nullptr;
std::map<std::string, int>* g_NameToKey = nullptr;

// Gives consecutive codes to the names, starting at first: starting at 266, the seven names fill
// codes 266 to 272.
void AddRange(std::map<int, std::string>& names, int first, std::initializer_list<const char*> list)
{
    int code = first;
    for (const char* name : list)
        names[code++] = name;
}
} // namespace

void InitializeKeyNames()
{
    // Repeated calls change nothing until CleanupKeyNames resets the pointers, so MakeDefault can
    // call this at any time.
    if (g_KeyToName != nullptr)
        return;
    auto* names = new std::map<int, std::string>();
    const int singles[] = {8, 9, 12, 13, 19, 27, 32};
    const char* singleNames[] = {"backspace", "tab", "clear", "return", "pause", "escape", "space"};
    for (size_t i = 0; i < sizeof(singles) / sizeof(singles[0]); ++i)
        (*names)[singles[i]] = singleNames[i];
    // Each code in these two ranges is named by its own character, except '%'. Codes 65 to 90 fall
    // in neither range and stay unnamed.
    for (int code = 33; code <= 64; ++code)
    {
        if (code != '%')
            (*names)[code] = std::string(1, static_cast<char>(code));
    }
    for (int code = 91; code <= 122; ++code)
        (*names)[code] = std::string(1, static_cast<char>(code));
    (*names)[127] = "delete";
    // Codes 160 to 255 become "world 0" to "world 95", and 256 to 265 become "[0]" to "[9]".
    for (int code = 160; code <= 255; ++code)
        (*names)[code] = FormatString("world %d", code - 160);
    for (int code = 256; code <= 265; ++code)
        (*names)[code] = FormatString("[%d]", code - 256);
    AddRange(*names, 266, {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"});
    AddRange(*names, 273, {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"});
    // Codes 282 to 296 become "f1" to "f15".
    for (int code = 282; code <= 296; ++code)
        (*names)[code] = FormatString("f%d", code - 281);
    AddRange(*names, 300,
             {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
              "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose",
              "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo"});
    for (int code = 323; code <= 329; ++code)
        (*names)[code] = FormatString("mouse %d", code - 323);
    // Button b of joystick j sits at 330 + 20·j + b, covering codes 330 to 569. Joystick 0 leaves
    // its number out of the name, so "joystick button 3" is 333 and "joystick 11 button 19" is
    // 569.
    for (int joystick = 0; joystick < kJoystickCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            int code = kFirstJoystickButton + kJoystickButtonCount * joystick + button;
            (*names)[code] = joystick == 0 ? FormatString("joystick button %d", button)
                                           : FormatString("joystick %d button %d", joystick, button);
        }
    }

    auto* reverse = new std::map<std::string, int>();
    // The map is walked in ascending code order, so if two codes shared a name, the higher code
    // would win in the reverse map.
    for (const auto& entry : *names)
        (*reverse)[entry.second] = entry.first;
    g_KeyToName = names;
    g_NameToKey = reverse;
}

void CleanupKeyNames()
{
    delete g_KeyToName;
    delete g_NameToKey;
    g_KeyToName = nullptr;
    g_NameToKey = nullptr;
}

int StringToKey(const std::string& name)
{
    // Before initialisation and after clean-up, every name reads as 0.
    if (g_NameToKey == nullptr)
        return 0;
    auto it = g_NameToKey->find(name);
    return it == g_NameToKey->end() ? 0 : it->second;
}

std::string KeyToString(int keyCode)
{
    if (g_KeyToName == nullptr)
        return std::string();
    auto it = g_KeyToName->find(keyCode);
    return it == g_KeyToName->end() ? std::string() : it->second;
}
