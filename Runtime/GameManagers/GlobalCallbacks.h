// The engine's global callback lists: fixed hook arrays that modules fill at start-up and the engine runs at set
// moments (after a level loaded, after a level's objects were destroyed, after the global managers loaded, ...).
// Main thread only.
#pragma once

#include "Runtime/Containers/CallbackArray.h"

struct GlobalCallbacks
{
    enum
    {
        kListCount = 8,
        // Run after a level was loaded.
        kDidLoadLevel = 0,
        // Run after a level's objects were destroyed (physics resets its scene here).
        kDidUnloadLevel = 2,
        // Run while the global managers are validated, before the context is re-filled (the audio manager hooks
        // itself here).
        kGlobalManagersWillLoad = 4,
    };

    CallbackArray lists[kListCount];
};

GlobalCallbacks& GetGlobalCallbacks();
