// Fixture of the tests that run on game time.
#include "Runtime/Time/Tests/TimeTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

namespace
{
double gClock = 100.0;

// Installed as the manager's clock; it reads the value that Clock() hands out by reference.
double FakeClock()
{
    return gClock;
}
} // namespace

double& GameTimeTest::Clock()
{
    return gClock;
}

void GameTimeTest::SetUp()
{
    ConsoleCapture::Start();
    // The clock is set and installed before ReplaceTimeManager because the manager's constructor
    // reads Now() for both zero times.
    gClock = 100.0;
    TimeManager::SetClock(FakeClock);
    CleanupObjectCore();
    InitializeObjectCore();
    ResetManagerContext();
    RegisterTimeManagerClasses();
    RegisterMoreClasses();
    InitializeClassesAndMessages();
    GetManagerContext().InitializeClassIDs();
    ReplaceTimeManager();
}

void GameTimeTest::TearDown()
{
    DestroyEveryLiveObject();
    time = nullptr;
    CallCleanupClassCallbacks();
    DestroyMessageHandler();
    ResetManagerContext();
    CleanupObjectCore();
    // A null clock makes the manager use the platform clock again.
    TimeManager::SetClock(nullptr);
    ConsoleCapture::Stop();
}

void GameTimeTest::ReplaceTimeManager()
{
    DestroySingleObject(time);
    time = NewObjectFromCode<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

// The fixed-step loop here has no bound; a test that can meet runaway settings counts its steps
// itself.
int GameTimeTest::Frame(double realSeconds)
{
    gClock += realSeconds;
    time->Update();
    int steps = 0;
    while (time->AdvanceFixedStep())
        ++steps;
    return steps;
}

void GameTimeTest::StartUp()
{
    // The first frame only counts, and the second takes the resume step of 0.02 x scale and
    // rebases the zero time.
    Frame(0.0);
    Frame(0.0);
}
