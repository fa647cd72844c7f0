// SIGINT and SIGTERM set a flag; a second signal of either kind ends the process at once (the default action),
// so a shut-down that hangs can still be interrupted.
#include "Platform/Linux/TerminationSignals.h"

#include <csignal>

namespace
{
volatile sig_atomic_t g_TerminationRequested = 0;
bool g_Installed = false;

void OnTerminationSignal(int signalNumber)
{
    g_TerminationRequested = 1;
    // SA_RESETHAND has put the default action back for this signal; the other one gets it too.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signalNumber == SIGINT ? SIGTERM : SIGINT, &defaultAction, nullptr);
}
} // namespace

void InstallTerminationSignalHandlers()
{
    if (g_Installed)
        return;
    g_Installed = true;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool IsTerminationRequested()
{
    return g_TerminationRequested != 0;
}

void SetTerminationRequested(bool requested)
{
    g_TerminationRequested = requested ? 1 : 0;
}
