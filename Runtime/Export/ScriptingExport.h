// Declares an internal call of the managed engine API in its binding unit. Each call is written once, as
//     SCRIPTING_EXPORT("CorvaneEngine.Class::method", Implementation)
// after its implementation; the build reads these lines from every unit and generates the table of registrars that
// RegisterEngineBindings calls (EngineBindings.h), so a call cannot be implemented and forgotten, or registered twice.
#pragma once

#include <mono/metadata/loader.h>

#define SCRIPTING_EXPORT(registeredName, function)                                                                     \
    void RegisterExport_##function()                                                                                   \
    {                                                                                                                  \
        mono_add_internal_call(registeredName, reinterpret_cast<const void*>(&function));                              \
    }
