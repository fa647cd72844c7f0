// Fixture of the tests that load managers from files: the persistence fixture plus the settings-manager stand-ins
// and the tag manager, with the manager context and the tag tables reset around each test.
#pragma once

#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/GameManagers/Tests/ManagerStandIns.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

class ManagerFileTest : public PersistenceTest
{
protected:
    void RegisterMoreClasses() override
    {
        managertest::AwakeLog().clear();
        ResetManagerContext();
        CleanupTagManagerTables();
        RegisterManagerStandIns();
        TagManager::RegisterClass();
        RegisterMoreManagerClasses();
    }

    void SetUp() override
    {
        PersistenceTest::SetUp();
        GetManagerContext().InitializeClassIDs();
    }

    void TearDown() override
    {
        PersistenceTest::TearDown();
        ResetManagerContext();
        CleanupTagManagerTables();
    }

    // Manager classes beyond the stand-ins and the tag manager.
    virtual void RegisterMoreManagerClasses() {}
};
