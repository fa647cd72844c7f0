// Fixture of the manager tests.
#include "Runtime/GameManagers/Tests/ManagerTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"

namespace
{
int CaptureConsole(int type, const char* format, va_list args)
{
    CapturedMessages().push_back({type, FormatStringV(format, args)});
    return 0;
}
} // namespace

std::vector<CapturedMessage>& CapturedMessages()
{
    static std::vector<CapturedMessage> messages;
    return messages;
}

int CountMessagesContaining(const std::string& text)
{
    int count = 0;
    for (const CapturedMessage& m : CapturedMessages())
        count += m.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

void ManagerTest::SetUp()
{
    CapturedMessages().clear();
    SetConsolePrintHook(CaptureConsole);
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    InitializeObjectCore();
    ResetManagerContext();
    CleanupTagManagerTables();
    RegisterGameManagerBaseClasses();
    TagManager::RegisterClass();
    RegisterMoreClasses();
    BuildClassDerivationMatrix();
    GetManagerContext().InitializeClassIDs();
}

void ManagerTest::TearDown()
{
    std::vector<Object*> remaining;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &remaining, false);
    for (Object* object : remaining)
        DestroySingleObject(object);
    ResetManagerContext();
    CleanupTagManagerTables();
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    SetConsolePrintHook(nullptr);
}
