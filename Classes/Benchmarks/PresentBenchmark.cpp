// The headless present of a 1136x640 main display against a bare glReadPixels of the same framebuffer, in the same
// process and loop, so that the ratio shows what the shell's present adds to the read-back it cannot avoid. PNG
// writing is measured on its own.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/CorvaneRenderingSurface.h"
#include "Classes/MainDisplay.h"
#include "Platform/Linux/PNGFrameWriter.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/ScreenManager.h"
#include "Runtime/iPhone/ScreenManagerIPhone.h"

namespace
{
const int kWidth = 1136;
const int kHeight = 640;

bool StartDisplay()
{
    DisplayBackendSettings settings;
    settings.screenWidth = kWidth;
    settings.screenHeight = kHeight;
    std::string error;
    if (!StartMainDisplay(settings, error))
        return false;
    CreateNullGfxDevice();
    ScreenManagerIPhone::Create();
    static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr())->SetInitialSize(kWidth, kHeight);
    InitRenderingSurface();
    return true;
}

void StopDisplay()
{
    StopMainDisplay();
    SetScreenManager(nullptr);
    DestroyGfxDevice();
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_HeadlessPresentAgainstReadPixels(benchmark::State& state)
{
    if (!StartDisplay())
    {
        state.SkipWithError("no headless display");
        return;
    }
    CorvaneRenderingSurface* surface = GetMainDisplaySurface();
    std::vector<uint8_t> bare(size_t(kWidth) * kHeight * 4);
    double presentTime = 0.0, readTime = 0.0;
    for (auto _ : state)
    {
        // Same frame for both: cleared, then presented by the shell; cleared again, then read back bare.
        BeginMainDisplayFrame();
        auto start = std::chrono::steady_clock::now();
        PresentMainDisplay();
        presentTime += Seconds(std::chrono::steady_clock::now() - start);

        BeginMainDisplayFrame();
        start = std::chrono::steady_clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFB);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bare.data());
        readTime += Seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(bare.data());
    }
    const double n = double(state.iterations());
    state.counters["present_ms"] = presentTime / n * 1000.0;
    state.counters["readpixels_ms"] = readTime / n * 1000.0;
    state.counters["ratio"] = readTime > 0.0 ? presentTime / readTime : 0.0;
    StopDisplay();
}
BENCHMARK(BM_HeadlessPresentAgainstReadPixels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteFramePNG(benchmark::State& state)
{
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < frame.size(); i += 4)
    {
        frame[i] = 51;
        frame[i + 1] = 76;
        frame[i + 2] = 128;
        frame[i + 3] = 255;
    }
    const std::string path = (std::filesystem::temp_directory_path() / "corvane-present-benchmark.png").string();
    std::string error;
    for (auto _ : state)
        WritePNGImage(path, frame.data(), kWidth, kHeight, true, error);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteFramePNG)->Unit(benchmark::kMillisecond);
} // namespace
