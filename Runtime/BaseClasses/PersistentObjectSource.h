// What the object core asks of the persistent manager. The persistent manager installs itself here when it is
// created; until then (and in tests) no object can be loaded and no file identity is known.
#pragma once

#include "Runtime/BaseClasses/SerializedObjectIdentifier.h"

class Object;

class PersistentObjectSource
{
public:
    virtual ~PersistentObjectSource() {}

    // Loads the object with a positive instance ID on the main thread; null when it cannot be had.
    virtual Object* LoadFromFile(int instanceID) = 0;
    // Reads the object on the calling (non-main) thread; null when it is not stored.
    virtual Object* ReadObjectOnLoadingThread(int instanceID) = 0;
    // Whether the ID names an object that could be loaded.
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Mode 1 when an object is destroyed or unloaded, 0 when global managers are released at shut-down.
    virtual void DetachObjectFromFile(int instanceID, int mode) = 0;
    // Both give 0 / (0, 0) when there is no file identity.
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) = 0;
    virtual int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier) = 0;
};

// Installs (or with null removes) the persistent manager; main thread, start-up and shut-down only.
void SetPersistentObjectSource(PersistentObjectSource* source);
PersistentObjectSource* GetPersistentObjectSource();
