// Set-up and tear-down steps that the object-core fixtures and fuzz targets share.
#include "Runtime/Testing/ObjectCoreSetup.h"

#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"

// The persistent-object source is cleared first, so cleanup and the new core run with none; a test
// that needs one installs it again afterwards.
void RestartObjectCore()
{
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
    InitializeObjectCore();
}

void DestroyEveryLiveObject()
{
    std::vector<Object*> remaining;
    // The objects are gathered into a vector first, so destroying them does not change the set
    // being searched.
    Object::FindObjectsOfDerivedClass(ClassID(Object), &remaining, false);
    for (Object* object : remaining)
        DestroySingleObject(object);
}

void StopObjectCore()
{
    SetPersistentObjectSource(nullptr);
    CleanupObjectCore();
}

void InitializeClassesAndMessages()
{
    // Steps run in a fixed order: classes are registered, the message handler is made, the
    // per-class initialize callbacks run, and then the handlers are initialized.
    InitializeAllClasses();
    CreateMessageHandler();
    CallInitializeClassCallbacks();
    InitializeMessageHandlers();
}
