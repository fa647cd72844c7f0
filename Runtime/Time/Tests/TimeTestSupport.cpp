// Fixture of the tests that run on game time.
#include "Runtime/Time/Tests/TimeTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/ManagerContext.h"

namespace
{
double gClock = 100.0;
std::vector<CapturedLine> gLines;

double FakeClock()
{
    return gClock;
}

int CaptureConsole(int type, const char* format, va_list args)
{
    gLines.push_back({type, FormatStringV(format, args)});
    return 0;
}
} // namespace

double& GameTimeTest::Clock()
{
    return gClock;
}

void GameTimeTest::SetUp()
{
    gLines.clear();
    SetConsolePrintHook(CaptureConsole);
    gClock = 100.0;
    TimeManager::SetClock(FakeClock);
    CleanupObjectCore();
    InitializeObjectCore();
    ResetManagerContext();
    RegisterTimeManagerClasses();
    RegisterMoreClasses();
    InitializeAllClasses();
    CreateMessageHandler();
    CallInitializeClassCallbacks();
    InitializeMessageHandlers();
    GetManagerContext().InitializeClassIDs();
    ReplaceTimeManager();
}

void GameTimeTest::TearDown()
{
    std::vector<Object*> remaining;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &remaining, false);
    for (Object* object : remaining)
        DestroySingleObject(object);
    time = nullptr;
    CallCleanupClassCallbacks();
    DestroyMessageHandler();
    ResetManagerContext();
    CleanupObjectCore();
    TimeManager::SetClock(nullptr);
    SetConsolePrintHook(nullptr);
}

void GameTimeTest::ReplaceTimeManager()
{
    DestroySingleObject(time);
    time = NewObjectFromCode<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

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
    Frame(0.0);
    Frame(0.0);
}

std::vector<CapturedLine>& GameTimeTest::Lines()
{
    return gLines;
}

int GameTimeTest::CountLinesContaining(const std::string& text) const
{
    int count = 0;
    for (const CapturedLine& line : gLines)
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}
