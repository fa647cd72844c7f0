// Fixture of the manager tests.
#include "Runtime/GameManagers/Tests/ManagerTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

void ManagerTest::SetUp()
{
    // Capture starts before the object core restarts, so messages from start-up and class
    // registration are recorded too.
    ConsoleCapture::Start();
    RestartObjectCore();
    ResetManagerContext();
    CleanupTagManagerTables();
    RegisterGameManagerBaseClasses();
    TagManager::RegisterClass();
    // Classes added by RegisterMoreClasses are registered before the derivation matrix is built
    // and before the context resolves its slots.
    RegisterMoreClasses();
    BuildClassDerivationMatrix();
    GetManagerContext().InitializeClassIDs();
}

void ManagerTest::TearDown()
{
    // Live objects are destroyed while the core still runs, and capture stops last.
    DestroyEveryLiveObject();
    ResetManagerContext();
    CleanupTagManagerTables();
    StopObjectCore();
    ConsoleCapture::Stop();
}
