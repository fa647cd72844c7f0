/*
 * Prepares and clears the shared settings fixture: each test gets a restarted object core and
 * manager context, with the settings classes and the test texture registered, and an in-memory
 * preferences store that is emptied at both ends. Teardown destroys live objects before stopping
 * the core and unsets the quality environment.
 */
#include "Runtime/Settings/Tests/SettingsTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/CursorManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/iPhone/PlayerPrefs.h"

IMPLEMENT_CLASS(TestTexture2D)

void SettingsTest::SetUp()
{
    ConsoleCapture::Start();
    RestartObjectCore();
    ResetManagerContext();
    RegisterGameManagerBaseClasses();
    BuildSettings::RegisterClass();
    PlayerSettings::RegisterClass();
    QualitySettings::RegisterClass();
    TestTexture2D::RegisterClass();
    // The derivation matrix and class IDs are built only after every class above is registered, so
    // new registrations belong above this call.
    BuildClassDerivationMatrix();
    GetManagerContext().InitializeClassIDs();
    // The standard store without a file: nothing reaches the disk.
    UserDefaults::Standard().SetPath(std::string());
    PlayerPrefs::DeleteAll();
    CursorManager::Cleanup();
}

void SettingsTest::TearDown()
{
    DestroyEveryLiveObject();
    ResetManagerContext();
    StopObjectCore();
    PlayerPrefs::DeleteAll();
    CursorManager::Cleanup();
    QualitySettings::SetEnvironment(nullptr);
    ConsoleCapture::Stop();
}
