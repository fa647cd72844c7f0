// Starts the embedded runtime once per process the way the player does and loads the smoke assembly.
#pragma once

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/object.h>

#include <string>

struct SmokeRuntime
{
    MonoDomain* domain = nullptr;
    MonoImage* image = nullptr;
    MonoClass* hostClass = nullptr;
};

// useFloat32: false passes "-O=-float32" (the engine's setting), true keeps the runtime's default.
SmokeRuntime StartSmokeRuntime(const std::string& assemblyPath, bool keepDefaultFloat32);
MonoMethod* FindMethod(const SmokeRuntime& runtime, const char* name, int argumentCount);
// Reads the Message property of a managed exception object.
std::string ExceptionMessage(MonoObject* exception);
