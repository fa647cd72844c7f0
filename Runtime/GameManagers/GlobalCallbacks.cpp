// The process-wide table of global callback lists.
#include "Runtime/GameManagers/GlobalCallbacks.h"

GlobalCallbacks& GetGlobalCallbacks()
{
    static GlobalCallbacks callbacks;
    return callbacks;
}
