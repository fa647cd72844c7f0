// Shared fixture of the object-core tests: a fresh object core with the engine class table, every console message
// recorded (ConsoleCapture), and a small concrete class that records what happens to its instances.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Testing/ConsoleCapture.h"

// Class IDs 200 and 201 are free in the engine's table.
enum
{
    CLASS_TrackingObject = 200,
    CLASS_DerivedTrackingObject = 201,
};

struct TrackingEvent
{
    std::string what;
    int instanceID;
    int mode;
};

// Everything TrackingObjects did, in order.
std::vector<TrackingEvent>& TrackingLog();

class TrackingObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TrackingObject, EditorExtension)
public:
    explicit TrackingObject(MemoryLabel label, CreationMode mode = kCreateDefault) : EditorExtension(label, mode) {}
    ~TrackingObject() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }

    // Run from AwakeAfterLoad, once.
    void (*onAwake)(TrackingObject* self) = nullptr;

private:
    std::string m_Name;
};

class DerivedTrackingObject : public TrackingObject
{
    REGISTER_DERIVED_CLASS(DerivedTrackingObject, TrackingObject)
public:
    explicit DerivedTrackingObject(MemoryLabel label, CreationMode mode = kCreateDefault)
        : TrackingObject(label, mode)
    {
    }
};

// An object that reports any class ID (engine classes whose code is not in this program), for tests that only need
// the ID to be right.
class StandInObject : public EditorExtension
{
public:
    StandInObject(MemoryLabel label, int classID) : EditorExtension(label, kCreateDefault), m_ClassID(classID) {}
    int QueryClassID() const override { return m_ClassID; }
    void AwakeAfterLoad(AwakeMode mode) override;
    // As the loading path does: an ID given before registration.
    void AssignInstanceID(int instanceID) { SetInstanceIDAndClass(instanceID); }

private:
    int m_ClassID;
};

// Makes a stand-in of the class with a runtime ID, or with the given ID when not 0 (entered into the map).
StandInObject* NewStandIn(int classID, int instanceID = 0);

class ObjectCoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
