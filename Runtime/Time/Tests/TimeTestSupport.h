// Shared fixture of the tests that run on game time: a fresh object core with the TimeManager class (and whatever
// else a test registers), a time manager in its context slot driven by a fake clock, and every console message
// recorded (ConsoleCapture).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Time/TimeManager.h"

class GameTimeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Called after the TimeManager class's callbacks are registered and before the classes are initialised.
    virtual void RegisterMoreClasses() {}

    // The fake clock's reading in seconds.
    static double& Clock();
    // Puts a fresh time manager (created from code) into context slot 7, replacing and destroying the old one.
    void ReplaceTimeManager();

    // One frame as the player loop drives time: the clock moves on, the frame updates, then the fixed steps run.
    // Returns the number of fixed steps.
    int Frame(double realSeconds);
    // Past the first frame (no advance) and the second (0.02 x scale).
    void StartUp();

    TimeManager* time = nullptr;
};
