// A parameterless instance call (a behaviour's Update) through ScriptingInvocationNoArgs, which uses the method's
// direct entry, against the runtime's generic invoke of the same method, in one process. The time ratio is printed
// at the end (below 1: the invocation is faster).
#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The benchmark's receiver: the behaviour instance, its parameterless Update method, and the
// handle that keeps the instance alive.
struct Receiver
{
    MonoObject* object = nullptr;
    MonoMethod* update = nullptr;
    // Made with pinning on, so the object stays at one address for the whole run.
    uint32_t handle = 0;
};

// Starts the runtime once and makes one receiver, kept alive (and pinned) by a handle.
const Receiver& GetReceiver()
{
    static Receiver receiver;
    // Once an object exists, later calls return at once. A failed setup leaves the object null, so
    // the next call goes through setup again.
    if (receiver.object != nullptr)
        return receiver;
    // The folder holding the benchmark assembly is passed as both arguments of the runtime start.
    const std::string folder = std::filesystem::path(CORVANE_INVOCATION_ASSEMBLY).parent_path().string();
    if (!InitializeScriptingRuntime({folder}, folder))
        return receiver;
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), CORVANE_INVOCATION_ASSEMBLY);
    MonoClass* klass = assembly != nullptr
                           ? mono_class_from_name(mono_assembly_get_image(assembly), "CorvaneBenchmarks", "Behaviour")
                           : nullptr;
    if (klass == nullptr)
        return receiver;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    // Runs the class's parameterless constructor on the new instance.
    mono_runtime_object_init(object);
    receiver.handle = mono_gchandle_new(object, 1);
    receiver.object = object;
    // Stays null if the class has no parameterless Update, and both benchmarks then skip.
    receiver.update = mono_class_get_method_from_name(klass, "Update", 0);
    return receiver;
}

void BM_Update_RuntimeInvoke(benchmark::State& state)
{
    const Receiver& receiver = GetReceiver();
    if (receiver.update == nullptr)
    {
        state.SkipWithError("the runtime or the benchmark assembly could not be loaded");
        return;
    }
    // Each iteration uses the runtime's generic path, with no arguments and an exception slot;
    // DoNotOptimize keeps the returned object from being optimized away.
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(receiver.update, receiver.object, nullptr, &exception));
    }
}

void BM_Update_ScriptingInvocationNoArgs(benchmark::State& state)
{
    const Receiver& receiver = GetReceiver();
    ScriptingMethod* method = GetScriptingMethod(receiver.update);
    // Skipped when the method has no direct entry, because then there is nothing for the
    // invocation to call.
    if (method == nullptr || method->entry == nullptr)
    {
        state.SkipWithError("Update has no direct entry");
        return;
    }
    for (auto _ : state)
    {
        // The invocation is built on every iteration, so its setup cost is part of the measured
        // time.
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = receiver.object;
        benchmark::DoNotOptimize(invocation.Invoke());
    }
}

BENCHMARK(BM_Update_RuntimeInvoke);
BENCHMARK(BM_Update_ScriptingInvocationNoArgs);

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // With a single run, that iteration's time is kept; with repetitions, only the median
            // aggregate is kept.
            if (run.run_type == Run::RT_Iteration ? runs.size() == 1 : run.aggregate_name == "median")
                m_Times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto invocation = m_Times.find("BM_Update_ScriptingInvocationNoArgs");
        const auto generic = m_Times.find("BM_Update_RuntimeInvoke");
        // Prints only if both benchmarks reported and the divisor is positive. For example, 40 ns
        // against 80 ns prints 0.50.
        if (invocation != m_Times.end() && generic != m_Times.end() && generic->second > 0)
            printf("\nScriptingInvocationNoArgs / mono_runtime_invoke (time ratio, aim 0.5): %.2f\n",
                   invocation->second / generic->second);
    }

  private:
    // Adjusted real time for each benchmark, keyed by its function name.
    std::map<std::string, double> m_Times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter prints the usual console table and then the ratio when the run ends.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
