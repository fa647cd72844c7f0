// The settings managers and the input manager are read from "mainData": any bytes read into them, followed by the
// consistency check, the after-load hook and the operations that use the read values, must never crash.
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
void Setup()
{
    SilenceConsole();
    InitializeObjectCore();
    RegisterGameManagerBaseClasses();
    InputManager::RegisterClass();
    BuildSettings::RegisterClass();
    PlayerSettings::RegisterClass();
    QualitySettings::RegisterClass();
    BuildClassDerivationMatrix();
    InitializeKeyNames();
}

template<class T, class UseFunction>
void ReadInto(const dynamic_array<uint8_t>& data, UseFunction use)
{
    T* object = NewObjectFromCode<T>();
    ReadObjectFromVector(object, data);
    object->CheckConsistency();
    object->AwakeAfterLoad(kAwakeLoadedFromFile);
    use(*object);
    DestroySingleObject(object);
}
} // namespace

// The engine is set up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the manager; the rest is its object data.
    dynamic_array<uint8_t> data;
    data.assign(bytes + 1, bytes + size);
    switch (bytes[0] % 4)
    {
        case 0:
            ReadInto<InputManager>(data, [](InputManager& input) {
                input.SetKeyState(323, true);
                input.SetJoystickPosition(1, 0, 0.7f);
                input.SetMouseDelta(3.0f, -2.0f, 1.0f);
                input.ProcessInput(0.02f);
                input.GetAxis("Horizontal");
                input.GetAxisRaw("Fire1");
            });
            break;
        case 1:
            ReadInto<BuildSettings>(data, [](BuildSettings& settings) {
                for (int i = -1; i <= settings.GetLevelCount(); ++i)
                {
                    settings.GetLevelFileName(i);
                    settings.GetLevelName(i);
                }
                settings.GetLevelIndexByName("level");
            });
            break;
        case 2:
            ReadInto<PlayerSettings>(data, [](PlayerSettings& settings) {
                for (int orientation = -1; orientation <= 4; ++orientation)
                    settings.GetAutoRotationAllowed(orientation);
                settings.GetDesiredColorSpace();
            });
            break;
        default:
            ReadInto<QualitySettings>(data, [](QualitySettings& settings) {
                for (int level = -1; level <= settings.GetQualityLevelCount(); ++level)
                    settings.SetQualityLevel(level, true);
                settings.SetCurrentAntiAliasing(3);
                settings.GetCurrentShadowDistance();
            });
            break;
    }
    return 0;
}
