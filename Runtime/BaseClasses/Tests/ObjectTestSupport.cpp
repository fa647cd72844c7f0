// Fixture and recording classes shared by the object-core tests.
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

IMPLEMENT_CLASS(TrackingObject)
IMPLEMENT_CLASS(DerivedTrackingObject)

std::vector<TrackingEvent>& TrackingLog()
{
    // A function-local static made on first use; it lives across tests, which is why
    // ObjectCoreTest::SetUp clears it.
    static std::vector<TrackingEvent> log;
    return log;
}

TrackingObject::~TrackingObject()
{
    // Logged with mode 0 because destruction carries no awake mode.
    TrackingLog().push_back({"destroy", GetInstanceID(), 0});
}

void TrackingObject::AwakeAfterLoad(AwakeMode mode)
{
    TrackingLog().push_back({"awake", GetInstanceID(), int(mode)});
    if (onAwake)
    {
        // The hook is copied and the member cleared before the call, so it runs at most once, even
        // if it triggers another AwakeAfterLoad on the same object.
        auto hook = onAwake;
        onAwake = nullptr;
        hook(this);
    }
}

void TrackingObject::ResetToDefaults()
{
    TrackingLog().push_back({"reset", GetInstanceID(), 0});
}

void StandInObject::AwakeAfterLoad(AwakeMode mode)
{
    TrackingLog().push_back({"awake", GetInstanceID(), int(mode)});
}

StandInObject* NewStandIn(int classID, int instanceID)
{
    StandInObject* object = NewWithObjectLabel<StandInObject>(kMemBaseObjectId, kMemBaseObjectId, classID);
    // 0 asks for a freshly allocated runtime ID; any other value is taken as given.
    if (instanceID == 0)
        Object::AllocateAndAssignInstanceID(object);
    else
    {
        // The same path the loading integration takes: a given ID, then registration under the lock.
        LockObjectCreation();
        // The ID must be set before registration, because the map is keyed by it.
        object->AssignInstanceID(instanceID);
        Object::RegisterInstanceIDOfLoadedObject(object);
        UnlockObjectCreation();
    }
    return object;
}

void ObjectCoreTest::SetUp()
{
    // Clearing the log first keeps events from an earlier test out of this one.
    TrackingLog().clear();
    // Capture starts before the core restarts, so messages from the restart are also recorded.
    ConsoleCapture::Start();
    RestartObjectCore();
    // The callbacks must be registered before InitializeAllClasses, or the two tracking classes
    // would not be set up with the rest of the table.
    RegisterClassCallbacks(ClassID(TrackingObject), &TrackingObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(DerivedTrackingObject), &DerivedTrackingObject::RegisterClass, nullptr, nullptr,
                           nullptr);
    InitializeAllClasses();
}

void ObjectCoreTest::TearDown()
{
    // Whatever a test left alive goes with the core.
    DestroyEveryLiveObject();
    // Class cleanup runs after every live object is gone and before the core stops, which is the
    // reverse of SetUp.
    CallCleanupClassCallbacks();
    StopObjectCore();
    ConsoleCapture::Stop();
}
