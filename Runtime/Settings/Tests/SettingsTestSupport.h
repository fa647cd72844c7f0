// Shared fixture of the settings tests: a fresh object core with the manager classes registered (and a stand-in
// texture class for cursor references), an in-memory preferences store, and every console message recorded
// (ConsoleCapture); object data from field lists comes from BuildObjectData.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/ObjectData.h"

enum
{
    // Stands in for the texture class, so that cursor references can name an object of the right class.
    CLASS_TestTexture2D = 28,
};

class TestTexture2D : public NamedObject
{
    REGISTER_DERIVED_CLASS(TestTexture2D, NamedObject)
public:
    explicit TestTexture2D(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    ~TestTexture2D() override {}
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
