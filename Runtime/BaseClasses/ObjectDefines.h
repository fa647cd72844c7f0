// Small shared definitions of the object core: creation modes, awake modes and the instance-ID constants.
#pragma once

// Last argument of every class factory: who creates the object and whether registration must lock.
enum CreationMode
{
    // Main thread; registration takes the object-creation lock.
    kCreateDefault = 0,
    // The loading thread creates the object; a given instance ID is not entered into the map here (the loading
    // integration enters it later, under the lock).
    kCreateFromOtherThread = 1,
    // The caller already holds the object-creation lock, or no other thread can race.
    kCreateNoLock = 2,
};

// Argument of Object::AwakeAfterLoad: a bit set saying why the object is being woken.
enum AwakeMode
{
    kAwakeDefault = 0,
    kAwakeLoadedFromFile = 1,
    // Always combined with kAwakeLoadedFromFile (mode 3).
    kAwakeLoadedOnLoadingThread = 2,
    kAwakeCreatedByCode = 4,
    kAwakeActivation = 8,
};

// Instance IDs are even; 0 names no object. The map reserves these two odd keys.
enum
{
    kInstanceIDNone = 0,
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
};

// Where the runtime counter starts (decremented by 2 before each use) and where the two ranges continue once the
// global managers are loaded.
enum
{
    kRuntimeInstanceIDStart = -10,
    kRuntimeInstanceIDAfterStartup = -10000,
    kFileInstanceIDAfterStartup = 10000,
};

// Event codes of the per-object event list.
enum ObjectEventCode
{
    kBecameVisible = 0,
    kBecameInvisible = 1,
    kWillDestroyEvent = 2,
    kAnimatorClearEvent = 3,
};
