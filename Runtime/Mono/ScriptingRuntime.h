// The embedded managed runtime's life: start-up with the engine's options and search paths, the root domain that
// every assembly loads into, the platform-assembly test, and shut-down. Main thread only.
#pragma once

#include <string>
#include <vector>

typedef struct _MonoDomain MonoDomain;

// Starts the runtime once per process (it cannot be started again after CleanupScriptingRuntime): prints the search
// paths, sets the single-precision float mode off and the debug-symbol reader on, creates the root domain and
// registers the engine's internal calls. False when the runtime could not be started.
bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyPaths, const std::string& configFolder);
// Shuts the runtime down; the process cannot start it again. Does nothing when it was never started.
void CleanupScriptingRuntime();
// Whether InitializeScriptingRuntime succeeded and the runtime has not been shut down since.
bool IsScriptingRuntimeRunning();
// The root domain, or null when the runtime is not running.
MonoDomain* GetScriptingRootDomain();

// Installs the platform-assembly test as the runtime's core-security platform callback.
void SetupScriptingSecurity();
// Whether the image's folder (backslashes read as '/', empty without any '/') is one of the runtime's search
// paths. Prints which one it is.
bool IsPlatformAssembly(const char* imagePath);
// The search paths given at start (empty when the runtime is not running).
const std::vector<std::string>& GetScriptingSearchPaths();

// The internal-call registration the start-up runs once the root domain exists (the engine's bindings). Tests and
// programs without bindings leave it empty.
typedef void (*ScriptingBindingsRegistrar)();
void SetScriptingBindingsRegistrar(ScriptingBindingsRegistrar registrar);
