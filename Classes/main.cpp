// Process entry of the player: runtime pre-initialisation, command line, console hook, start-up log.
// The engine start-up (data folder, global managers, first level, frames) is not part of the player yet.
#include <cstdio>

#include "Platform/Linux/SystemLog.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

int main(int argc, char** argv)
{
    InstallSystemLogHookIfNeeded();
    SetCurrentThreadAsMainThread();
    GetMemoryManager().ThreadInitializeMain();
    ParseCommandLineFlags(argc, argv);

    PrintConsole("Corvane player starting (%s session)\n", IsInteractiveSession() ? "interactive" : "batch");
    ReportMessage("Engine start-up is not built yet: nothing to load or run", 0, "", __LINE__, kModeLog);
    PrintConsole("Corvane player exiting\n");
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanupMain();
    return 0;
}
