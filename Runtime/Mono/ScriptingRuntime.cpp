// Start-up and shut-down of the embedded runtime (Debian's Mono 6.8, JIT).
//
// This runtime differs from the one the engine was designed around: the float mode and the debug-symbol reader
// must be set before the root domain exists, the class libraries are the 4.x profile ("v4.0.30319"), and 6.8 no
// longer has security or verifier modes, an unhandled-exception policy or the thread-pool clean-up calls, so
// shut-down is "shutting down" followed by the JIT clean-up.
#include "Runtime/Mono/ScriptingRuntime.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/threads.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingCalls.h"

namespace
{
// Main thread only.
std::vector<std::string>* g_SearchPaths = nullptr;
MonoDomain* g_RootDomain = nullptr;
bool g_StartedOnce = false;
ScriptingBindingsRegistrar g_BindingsRegistrar = nullptr;

const std::vector<std::string>& EmptyPaths()
{
    static const std::vector<std::string> empty;
    return empty;
}

mono_bool PlatformAssemblyCallback(const char* imagePath)
{
    return IsPlatformAssembly(imagePath) ? 1 : 0;
}
} // namespace

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyPaths, const std::string& configFolder)
{
    if (g_RootDomain != nullptr)
        return true;
    // The runtime cannot be started a second time in one process: its JIT clean-up is final.
    if (g_StartedOnce)
    {
        ErrorString("The scripting runtime was shut down and cannot be started again in this process");
        return false;
    }
    if (assemblyPaths.empty())
    {
        ErrorString("InitializeScriptingRuntime needs at least one assembly search path");
        return false;
    }

    delete g_SearchPaths;
    g_SearchPaths = new std::vector<std::string>();
    for (size_t i = 0; i < assemblyPaths.size(); ++i)
        PrintConsole("Mono path[%d] = '%s'\n", int(i), assemblyPaths[i].c_str());
    PrintConsole("Mono config path = '%s'\n", configFolder.c_str());

    // The class libraries are the system's (the mono-mcs package), not in the data folder: only the search path
    // for assemblies points there, and the first path serves as the runtime's assembly folder as well.
    std::string joined;
    for (size_t i = 0; i < assemblyPaths.size(); ++i)
    {
        if (i != 0)
            joined += ':';
        joined += assemblyPaths[i];
    }
    mono_set_assemblies_path(joined.c_str());
    *g_SearchPaths = assemblyPaths;

    // The managed code was written for a runtime that kept wider intermediates for float arithmetic; 6.8 rounds
    // every float operation to single precision unless told otherwise.
    char floatOption[] = "-O=-float32";
    char* options[] = {floatOption};
    mono_jit_parse_options(1, options);
    // The engine's own threads attach to the runtime and then block in native waits for long stretches (the loading
    // thread between operations). Under this runtime's default hybrid suspension a collection waits for every
    // attached thread to reach a safe point, which such a thread never does: the process hangs. Preemptive
    // suspension stops threads wherever they are, as the older runtime did. A value set outside is kept.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    // Read the .mdb files beside the assemblies, so stack traces carry file and line.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_config_parse(nullptr);

    g_StartedOnce = true;
    g_RootDomain = mono_jit_init_version("Corvane Root Domain", "v4.0.30319");
    if (g_RootDomain == nullptr)
    {
        delete g_SearchPaths;
        g_SearchPaths = nullptr;
        return false;
    }
    mono_thread_set_main(mono_thread_current());
    SetScriptingThreadAttached(true);
    if (g_BindingsRegistrar != nullptr)
        g_BindingsRegistrar();
    return true;
}

void CleanupScriptingRuntime()
{
    if (g_RootDomain == nullptr)
        return;
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(mono_get_root_domain());
    g_RootDomain = nullptr;
    SetScriptingThreadAttached(false);
    delete g_SearchPaths;
    g_SearchPaths = nullptr;
}

bool IsScriptingRuntimeRunning()
{
    return g_RootDomain != nullptr;
}

MonoDomain* GetScriptingRootDomain()
{
    return g_RootDomain;
}

void SetupScriptingSecurity()
{
    // 6.8 has no security or verifier modes to set; the platform callback is still answered when asked.
    mono_security_set_core_clr_platform_callback(&PlatformAssemblyCallback);
}

bool IsPlatformAssembly(const char* imagePath)
{
    std::string path = imagePath != nullptr ? imagePath : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::vector<std::string>& paths = GetScriptingSearchPaths();
    const bool platform = std::find(paths.begin(), paths.end(), folder) != paths.end();
    PrintConsole(platform ? "Platform assembly: %s (this message is harmless)\n"
                          : "Non platform assembly: %s (this message is harmless)\n",
                 imagePath != nullptr ? imagePath : "");
    return platform;
}

const std::vector<std::string>& GetScriptingSearchPaths()
{
    return g_SearchPaths != nullptr ? *g_SearchPaths : EmptyPaths();
}

void SetScriptingBindingsRegistrar(ScriptingBindingsRegistrar registrar)
{
    g_BindingsRegistrar = registrar;
}
