// Per-class start-up and shut-down callbacks, and the step that builds the derivation matrix.
// The queries on registered classes are statics of Object (Object.h).
#pragma once

typedef void ClassCallbackFunction();

// Stores the four callbacks of a class (any may be null). A second registration of an ID that already has a
// callback logs "ClassID: %d is already registered. ClassID's have to be unique" and the later one wins.
void RegisterClassCallbacks(int classID, ClassCallbackFunction* registerClass, ClassCallbackFunction* initialize,
                            ClassCallbackFunction* postInitialize, ClassCallbackFunction* cleanup);

// Runs every register callback in class-ID order, registers the remaining classes of the engine's class table
// (without factories: those classes are not built into this program), then builds the registered set and the
// derivation matrix.
void InitializeAllClasses();
// Builds the registered set and the derivation matrix from the classes registered so far.
void BuildClassDerivationMatrix();

// Run the initialise, post-initialise or clean-up callback of every class that has one, in ascending class-ID
// order. Clean-up then frees the callback table.
void CallInitializeClassCallbacks();
void CallPostInitializeClassCallbacks();
void CallCleanupClassCallbacks();

// The engine's table of classes: ID, base ID, name, abstract flag (124 entries, ascending IDs).
struct ClassTableEntry
{
    int classID;
    int baseClassID;
    const char* name;
    bool isAbstract;
};
const ClassTableEntry* GetEngineClassTable(int& count);
// Registers, without a factory, every class of the table that is not registered yet (bases first).
void RegisterUnbuiltEngineClasses();

// Object core internals: the registry tables are created by the object core's start-up and freed at its clean-up.
void CreateClassRegistryTables();
void DestroyClassRegistryTables();
