// The scripting host's tests share one runtime per process (it cannot start twice): started once with a data
// folder whose "Managed" holds the engine assembly and the tests' assembly, with the tests' internal calls.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

// The data folder (its "Managed" holds CorvaneEngine.dll and HostTests.dll with their .mdb files).
const std::string& MonoTestDataFolder();
// What the tests' internal calls saw: destructors run and whether the lock was free afterwards.
int& RaiseGuardDestructorCount();
bool RaiseLockIsFree();

// A fresh object core with the scripting manager registered; the data folder is the base directory.
class MonoManagerTest : public PersistenceTest
{
protected:
    void RegisterMoreClasses() override;
    void SetUp() override;
    void TearDown() override;

    // A manager listing the names, installed in its context slot.
    MonoManager* MakeManager(const std::vector<std::string>& names);
    // A manager with the engine assembly, index 1 and the tests' assembly, fully loaded.
    MonoManager* LoadTestAssemblies();
};
