// Test helper: records everything printed to the console while it lives, so expected messages can be checked.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

class CapturedMessages
{
public:
    // The lines are static and shared by every instance, so starting a capture drops earlier
    // lines. The hook is global, and destruction sets it to null rather than restoring an earlier
    // hook.
    CapturedMessages()
    {
        Lines().clear();
        SetConsolePrintHook(&Record);
    }
    ~CapturedMessages() { SetConsolePrintHook(nullptr); }

    const std::vector<std::string>& lines() const { return Lines(); }
    // Entries are joined without separators, so Contains can match text that spans two prints.
    std::string all() const
    {
        std::string text;
        for (const std::string& line : Lines())
            text += line;
        return text;
    }
    bool Contains(const std::string& part) const { return all().find(part) != std::string::npos; }
    void clear() { Lines().clear(); }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static int Record(int, const char* format, va_list args)
    {
        char buffer[40960];
        // Output longer than the buffer is cut short by vsnprintf.
        vsnprintf(buffer, sizeof(buffer), format, args);
        Lines().push_back(buffer);
        return 0;
    }
};
