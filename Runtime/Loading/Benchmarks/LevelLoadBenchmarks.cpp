// A builder-made level of 20000 objects (10000 game objects with their transforms) loaded through the loading queue
// with its thread, against the same file loaded on the main thread alone (read, then every object entered and woken
// at once), in the same process. Each iteration runs both sides; the counters give both totals, their ratio and
// the longest main-thread step of the queued load. Between two frames the main thread sleeps 0.2 ms, standing in for
// the wait for presentation (--frame_pause_ms=<n> changes it; 0 runs frames back to back, spinning).
//
// Two shapes of the same content: as the level's own file (woken in the one main-thread integration step, as the
// player loop does with a scene) and as the level's shared assets (woken a budget per frame while the loading thread
// waits). Run with --benchmark_counters_tabular=true for a table. The longest the loading thread waits between looks
// at the integration is the shipped 0.1 s unless --poll_ms=<n> is given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Loading/LoadingHooks.h"
#include "Runtime/Loading/PreloadLevelOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Testing/ObjectCoreSetup.h"
#include "Runtime/Threads/Thread.h"
#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
const int kGameObjects = 10000;
const char* const kBigFile = "level20000";
const char* const kSmallLevel = "levelSmall";
double gPollSeconds = 0.1;
double gFramePauseSeconds = 0.0002;

typedef std::chrono::steady_clock Clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// `count` root game objects, each with its transform.
std::string LevelDescription(int count)
{
    std::string text = "{\"objects\": [\n";
    for (int i = 0; i < count; ++i)
    {
        const int gameObject = 2 * i + 1;
        const int transform = 2 * i + 2;
        char entry[512];
        std::snprintf(entry, sizeof(entry),
                      "{\"class\": \"GameObject\", \"pathID\": %d, \"fields\": {\"m_Name\": \"Node%d\", "
                      "\"m_Component\": [{\"first\": 4, \"second\": {\"pathID\": %d}}]}},\n"
                      "{\"class\": \"Transform\", \"pathID\": %d, \"fields\": {\"m_GameObject\": {\"pathID\": %d}, "
                      "\"m_LocalPosition\": {\"x\": %d, \"y\": 0, \"z\": 0}}}%s\n",
                      gameObject, i, transform, transform, gameObject, i, i + 1 < count ? "," : "");
        text += entry;
    }
    text += "]}\n";
    return text;
}

void IntegrateScene(AwakeFromLoadQueue& queue)
{
    queue.RegisterLoadedObjects();
    queue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
}

void PostLoadLevel(int, const std::string&, AwakeFromLoadQueue& queue)
{
    IntegrateScene(queue);
}

bool SetUpWorld()
{
    static int state = 0;
    if (state != 0)
        return state > 0;
    state = -1;
    char folder[] = "/tmp/corvane-loading-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    SetBaseDirectory(folder);
    RegisterDataBuilderClasses();
    CreatePathNamePersistentManager();
    for (const auto& file : {std::make_pair(kBigFile, kGameObjects), std::make_pair(kSmallLevel, 1)})
    {
        dynamic_array<uint8_t> image;
        if (!BuildSerializedFileFromText(LevelDescription(file.second), file.first, image))
            return false;
        if (!WriteBytesToFile(image.data(), image.size(), std::string(folder) + "/" + file.first))
            return false;
    }
    LevelIntegrationFunctions integration;
    integration.postLoadLevel = &PostLoadLevel;
    SetLevelIntegrationFunctions(integration);
    GetPersistentManager().SetIntegrationPollInterval(gPollSeconds);
    state = 1;
    return true;
}

// Destroys what a load made and closes the files, so the next load starts from closed files as the first did.
void Unload()
{
    DestroyEveryLiveObject();
    GetPersistentManager().UnloadStream(kBigFile);
    GetPersistentManager().UnloadStream(kSmallLevel);
}

double LoadOnMainThread(bool asScene)
{
    const Clock::time_point start = Clock::now();
    std::vector<int> instanceIDs;
    GetPersistentManager().LoadFileCompletelyThreaded(kBigFile, nullptr, &instanceIDs, -1, asScene, nullptr);
    GetPersistentManager().IntegrateAllThreadedObjects();
    const double total = Milliseconds(Clock::now() - start);
    benchmark::DoNotOptimize(instanceIDs.data());
    return total;
}

double LoadThroughQueue(bool asScene, double& longestStep, int& steps)
{
    const Clock::time_point start = Clock::now();
    PreloadLevelOperation* operation = asScene
        ? CreateLevelLoadOperation(kBigFile, "", 1, PreloadLevelOperation::kLoadLevel, false)
        : CreateLevelLoadOperation(kSmallLevel, kBigFile, 1, PreloadLevelOperation::kLoadLevel, false);
    longestStep = 0.0;
    steps = 0;
    while (!operation->IsDone())
    {
        const Clock::time_point stepStart = Clock::now();
        GetPreloadManager().UpdatePreloading();
        longestStep = std::max(longestStep, Milliseconds(Clock::now() - stepStart));
        ++steps;
        if (gFramePauseSeconds > 0.0)
            Thread::Sleep(gFramePauseSeconds);
    }
    const double total = Milliseconds(Clock::now() - start);
    // The queue lets go of the operation in a later frame.
    while (operation->GetRetainCount() > 1)
        GetPreloadManager().UpdatePreloading();
    operation->Release();
    return total;
}

void BM_LevelLoad(benchmark::State& state)
{
    const bool asScene = state.range(0) == 0;
    if (!SetUpWorld())
    {
        state.SkipWithError("could not build the level files");
        return;
    }
    // Once untimed each way: the loading thread starts and both paths meet their memory for the first time.
    {
        double longest = 0.0;
        int steps = 0;
        LoadOnMainThread(asScene);
        Unload();
        LoadThroughQueue(asScene, longest, steps);
        Unload();
    }
    double mainTotal = 0.0;
    double queueTotal = 0.0;
    double longestStep = 0.0;
    double stepCount = 0.0;
    for (auto _ : state)
    {
        const double main = LoadOnMainThread(asScene);
        state.PauseTiming();
        Unload();
        state.ResumeTiming();
        double longest = 0.0;
        int steps = 0;
        const double queued = LoadThroughQueue(asScene, longest, steps);
        state.PauseTiming();
        Unload();
        state.ResumeTiming();
        mainTotal += main;
        queueTotal += queued;
        longestStep = std::max(longestStep, longest);
        stepCount += steps;
    }
    const double iterations = double(state.iterations());
    state.counters["main_ms"] = mainTotal / iterations;
    state.counters["queue_ms"] = queueTotal / iterations;
    state.counters["queue/main"] = mainTotal > 0.0 ? queueTotal / mainTotal : 0.0;
    state.counters["longest_step_ms"] = longestStep;
    state.counters["steps"] = stepCount / iterations;
    state.counters["objects"] = 2 * kGameObjects;
}
BENCHMARK(BM_LevelLoad)->Arg(0)->Arg(1)->ArgName("assets")->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace

void InitializeThreadMemory(size_t tempStackSize)
{
    GetMemoryManager().ThreadInitialize(tempStackSize);
}

void CleanupThreadMemory()
{
    GetMemoryManager().ThreadCleanup();
}

int main(int argc, char** argv)
{
    // As the player runs: every allocation through the memory manager, engine threads with their own set-up.
    SetCurrentThreadAsMainThread();
    GetMemoryManager().ThreadInitializeMain();
    SetThreadMemoryHooks(&InitializeThreadMemory, &CleanupThreadMemory);
    for (int i = 1; i < argc; ++i)
    {
        const bool poll = std::strncmp(argv[i], "--poll_ms=", 10) == 0;
        const bool pause = std::strncmp(argv[i], "--frame_pause_ms=", 17) == 0;
        if (poll || pause)
        {
            if (poll)
                gPollSeconds = std::atof(argv[i] + 10) / 1000.0;
            else
                gFramePauseSeconds = std::atof(argv[i] + 17) / 1000.0;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    DeletePreloadManager();
    benchmark::Shutdown();
    SetThreadMemoryHooks(nullptr, nullptr);
    return 0;
}
