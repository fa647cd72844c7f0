// Records what the engine prints while a test runs, so expected messages can be checked rather than silenced.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Lines().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleCapture() { SetConsolePrintHook(nullptr); }

    const std::vector<std::string>& lines() const { return Lines(); }
    size_t size() const { return Lines().size(); }
    void clear() { Lines().clear(); }
    // True when some recorded line contains `text`.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static int Hook(int, const char* format, va_list args)
    {
        Lines().push_back(FormatStringV(format, args));
        return 0;
    }
};
