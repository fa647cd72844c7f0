// Test helper: records every console line while in scope, from any thread, and answers what was logged.
#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

class LogCapture
{
public:
    // The hook is installed before the shared list is emptied, so lines from an earlier capture
    // are not seen by this one; the destructor removes the hook but leaves the lines in place.
    LogCapture() { SetConsolePrintHook(Hook); Lines().clear(); }
    ~LogCapture() { SetConsolePrintHook(nullptr); }

    static std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(Guard());
        // Returns a copy taken under the lock, so Count and Joined can iterate without holding it
        // while other threads keep logging.
        return Lines();
    }
    // How many recorded lines contain the text.
    static int Count(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Get())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    static std::string Joined()
    {
        std::string all;
        for (const std::string& line : Get())
            all += line;
        return all;
    }

private:
    // Function-local statics are shared by every capture and are built on first use, without
    // needing a definition outside this header.
    static std::mutex& Guard()
    {
        static std::mutex s_Guard;
        return s_Guard;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_Lines;
        return s_Lines;
    }
    static int Hook(int, const char* format, va_list args)
    {
        // The text is formatted before the lock is taken, so the lock covers only the append.
        std::string text = FormatStringV(format, args);
        std::lock_guard<std::mutex> lock(Guard());
        Lines().push_back(text);
        return 0;
    }
};
