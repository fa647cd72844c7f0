// Shared fixture of the manager tests: a fresh object core with the manager classes registered and every console
// message recorded (ConsoleCapture); object data from field lists comes from BuildObjectData.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/ObjectData.h"

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Called between registering the manager classes and building the derivation matrix.
    virtual void RegisterMoreClasses() {}
};
