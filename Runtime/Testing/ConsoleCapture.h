// Records what the engine prints to the console while a test runs, so expected messages can be checked rather
// than silenced. Safe to print from any thread while a capture is installed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/NonCopyable.h"

struct CapturedMessage
{
    int consoleType;
    std::string text;
};

// While one lives, every console line is recorded instead of printed. The recording is one per process: creating a
// capture empties it, and ending one removes the console print hook. The queries are static, so helpers can ask
// without holding the capture; they return copies, taken under the recording's lock.
class ConsoleCapture : public NonCopyable
{
public:
    ConsoleCapture();
    ~ConsoleCapture();

    // Empties the recording and installs the recording hook; Stop removes the hook (what is recorded stays).
    static void Start();
    static void Stop();

    static std::vector<CapturedMessage> Messages();
    static std::vector<std::string> Lines();
    static size_t Size();
    static void Clear();
    // How many recorded lines contain the text, and whether any does.
    static int Count(const std::string& text);
    static bool Contains(const std::string& text);
    // Every line run together, and the first line (empty when there is none).
    static std::string Joined();
    static std::string First();
};

// Installs a console print hook that drops everything (fuzz targets print nothing).
void SilenceConsole();
