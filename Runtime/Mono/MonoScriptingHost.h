// The scripting host over the embedded runtime: the parts of the engine's scripting interface that the runtime,
// the assemblies, strings, exceptions and threads answer. Script assets and behaviours keep the interface's
// do-nothing answers until their classes exist.
#pragma once

#include <string>

#include "Runtime/BaseClasses/ScriptingHost.h"

class MonoScriptingHost : public ScriptingHost
{
  public:
    ScriptingClassPtr GetCommonClass(int classID) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    std::string ClassGetName(ScriptingClassPtr klass) override;
    std::string ClassGetNamespace(ScriptingClassPtr klass) override;
    ScriptingObjectPtr ManagedObjectFor(Object* object) override;
    int ObjectGetInstanceID(ScriptingObjectPtr object) override;

    void RaiseCorvaneException(const char* text) override;

    std::string StringToUTF8(ScriptingStringPtr string) override;
    int StringLength(ScriptingStringPtr string) override;
    const uint16_t* StringChars(ScriptingStringPtr string) override;

    void CollectGarbage() override;
    void SendMouseEvents(int mouseUsed, int second) override;
    void CleanupScriptingRuntime() override;

    void AttachThreadIfNotMain() override;
    void DetachCurrentThread() override;
};

// Starts the runtime for the player with the data folder's "Managed" as its one search path and configuration
// folder, and installs the host. False when the runtime could not be started (nothing installed).
bool StartScriptingForPlayer(const std::string& dataFolder);
MonoScriptingHost& GetMonoScriptingHost();
