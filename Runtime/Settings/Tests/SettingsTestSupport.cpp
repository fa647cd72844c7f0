#include "Runtime/Settings/Tests/SettingsTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/CursorManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/iPhone/PlayerPrefs.h"

IMPLEMENT_CLASS(TestTexture2D)

namespace
{
std::vector<std::string> gMessages;

int CaptureConsole(int, const char* format, va_list args)
{
    gMessages.push_back(FormatStringV(format, args));
    return 0;
}
} // namespace

void SettingsTest::SetUp()
{
    gMessages.clear();
    SetConsolePrintHook(CaptureConsole);
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    InitializeObjectCore();
    ResetManagerContext();
    RegisterGameManagerBaseClasses();
    BuildSettings::RegisterClass();
    PlayerSettings::RegisterClass();
    QualitySettings::RegisterClass();
    TestTexture2D::RegisterClass();
    BuildClassDerivationMatrix();
    GetManagerContext().InitializeClassIDs();
    // The standard store without a file: nothing reaches the disk.
    UserDefaults::Standard().SetPath(std::string());
    PlayerPrefs::DeleteAll();
    CursorManager::Cleanup();
}

void SettingsTest::TearDown()
{
    std::vector<Object*> remaining;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &remaining, false);
    for (Object* object : remaining)
        DestroySingleObject(object);
    ResetManagerContext();
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    PlayerPrefs::DeleteAll();
    CursorManager::Cleanup();
    QualitySettings::SetEnvironment(nullptr);
    SetConsolePrintHook(nullptr);
}

const std::vector<std::string>& SettingsTest::Messages() const
{
    return gMessages;
}

void SettingsTest::ClearMessages()
{
    gMessages.clear();
}
