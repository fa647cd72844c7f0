// The embedded runtime works end to end: internal calls with structs by reference, exceptions, float precision.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Mono/Tests/MonoEmbedding.h"

namespace
{
// Three floats, read and written in place through the pointer the managed caller passes.
struct Vector3f
{
    float x, y, z;
};

// Counts entries into Host_INTERNAL_CALL_Transform. The struct test resets it and expects exactly
// one.
int g_InternalCalls = 0;
void Host_INTERNAL_CALL_Transform(Vector3f* value)
{
    ++g_InternalCalls;
    value->x *= 2.0f;
    value->y *= 2.0f;
    value->z *= 2.0f;
}

class MonoEnvironment : public ::testing::Environment
{
public:
    // Runs once before any test. Passing false to StartSmokeRuntime gives this process the
    // engine's -O=-float32 option, which the precision test depends on.
    void SetUp() override
    {
        // Internal calls can only be registered once the runtime is up, before the method is first called.
        runtime = StartSmokeRuntime(CORVANE_SMOKE_ASSEMBLY, false);
        mono_add_internal_call("CorvaneSmoke.Host::INTERNAL_CALL_Transform",
                               reinterpret_cast<const void*>(&Host_INTERNAL_CALL_Transform));
    }
    SmokeRuntime runtime;
};
MonoEnvironment* g_Environment = nullptr;

// Returns the unboxed float, or -1 when the call threw or returned null. The exception argument
// must point to a pointer, because it is read after the call.
float InvokeFloat(MonoMethod* method, void** args, MonoObject** exception)
{
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, exception);
    return (result && !*exception) ? *static_cast<float*>(mono_object_unbox(result)) : -1.0f;
}

std::string RunProbe(const char* mode)
{
    // The probe receives the assembly path and the mode. Any mode except "default" makes it pass
    // the engine option, so "engine" prints 1 and "default" prints 0.
    std::string command = std::string(CORVANE_PROBE_EXECUTABLE) + " " + CORVANE_SMOKE_ASSEMBLY + " " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[128] = {};
    std::string out;
    // Collects the child's whole standard output, at most 127 bytes per read.
    while (fgets(buffer, sizeof(buffer), pipe))
        out += buffer;
    pclose(pipe);
    return out;
}
} // namespace

TEST(MonoSmoke, ManagedCodeCallsAnInternalCallWithAStructByReference)
{
    const SmokeRuntime& runtime = g_Environment->runtime;
    ASSERT_NE(nullptr, runtime.domain);
    ASSERT_NE(nullptr, runtime.hostClass);
    MonoMethod* method = FindMethod(runtime, "RoundTrip", 3);
    ASSERT_NE(nullptr, method);
    float x = 1.0f, y = 2.0f, z = 3.5f;
    void* args[] = {&x, &y, &z};
    MonoObject* exception = nullptr;
    g_InternalCalls = 0;
    float sum = InvokeFloat(method, args, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(1, g_InternalCalls);
    // The expected 19 is 2*(2+3+4.5): each argument raised by one, then doubled once by the
    // internal call.
    EXPECT_FLOAT_EQ(2.0f * (2.0f + 3.0f + 4.5f), sum);
}

TEST(MonoSmoke, ManagedExceptionIsCaughtAndItsMessageRead)
{
    MonoMethod* method = FindMethod(g_Environment->runtime, "Fail", 1);
    ASSERT_NE(nullptr, method);
    MonoString* text = mono_string_new(g_Environment->runtime.domain, "level data missing");
    void* args[] = {text};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, args, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", mono_class_get_name(mono_object_get_class(exception)));
    EXPECT_EQ("level data missing", ExceptionMessage(exception));
}

TEST(MonoSmoke, EngineRuntimeKeepsWideFloatIntermediates)
{
    // In this process the runtime was started the engine's way.
    MonoMethod* method = FindMethod(g_Environment->runtime, "PrecisionProbe", 2);
    ASSERT_NE(nullptr, method);
    float big = 16777216.0f, small = 1.0f;
    void* args[] = {&big, &small};
    MonoObject* exception = nullptr;
    // 16777216 is 2^24. A float cannot hold 2^24 + 1, so only wider intermediates keep the one and
    // return 1.
    EXPECT_EQ(1.0f, InvokeFloat(method, args, &exception));

    // A runtime started with its defaults computes in single precision and loses the one.
    EXPECT_EQ("1\n", RunProbe("engine"));
    EXPECT_EQ("0\n", RunProbe("default"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Created before RUN_ALL_TESTS so its SetUp runs first. Google Test takes ownership, and the
    // tests reach the runtime through g_Environment.
    g_Environment = new MonoEnvironment();
    ::testing::AddGlobalTestEnvironment(g_Environment);
    return RUN_ALL_TESTS();
}
