// A termination signal becomes the flag the run loop reads, instead of ending the process inside a frame.
#include <gtest/gtest.h>

#include <csignal>

#include "Platform/Linux/TerminationSignals.h"

TEST(TerminationSignals, SigtermSetsTheFlagInsteadOfEndingTheProcess)
{
    SetTerminationRequested(false);
    InstallTerminationSignalHandlers();
    InstallTerminationSignalHandlers();
    EXPECT_FALSE(IsTerminationRequested());
    raise(SIGTERM);
    EXPECT_TRUE(IsTerminationRequested());
    SetTerminationRequested(false);
    EXPECT_FALSE(IsTerminationRequested());
    // The first signal gave both back their default action: a second one would end a hanging shut-down.
    struct sigaction current = {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(SIG_DFL, current.sa_handler);
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(SIG_DFL, current.sa_handler);
}
