// Child process of the float-precision smoke test: starts a runtime with or without the engine's float option
// and prints the managed result of (2^24 + 1) - 2^24.
#include <cstdio>
#include <cstring>

#include "Runtime/Mono/Tests/MonoEmbedding.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    bool keepDefault = strcmp(argv[2], "default") == 0;
    SmokeRuntime runtime = StartSmokeRuntime(argv[1], keepDefault);
    MonoMethod* method = FindMethod(runtime, "PrecisionProbe", 2);
    if (!method)
        return 3;
    float big = 16777216.0f, small = 1.0f;
    void* args[] = {&big, &small};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    if (exception || !result)
        return 4;
    printf("%g\n", *static_cast<float*>(mono_object_unbox(result)));
    return 0;
}
