// System-log mirroring of console output through syslog.
#include "Platform/Linux/SystemLog.h"

#include <cstdio>
#include <syslog.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
SystemLogSink g_Sink = nullptr;

// Plain log lines and any type not listed map to LOG_NOTICE.
int PriorityForConsoleType(int consoleType)
{
    switch (consoleType)
    {
        case kConsoleError: return LOG_ERR;
        case kConsoleAssert: return LOG_CRIT;
        case kConsoleWarning: return LOG_WARNING;
        default: return LOG_NOTICE;
    }
}
} // namespace

int SystemLogPrintHook(int consoleType, const char* format, va_list args)
{
    // The text is formatted once and handed to syslog through "%s", so a '%' in the message is not
    // read as a conversion.
    std::string text = FormatStringV(format, args);
    int priority = PriorityForConsoleType(consoleType);
    if (g_Sink)
        g_Sink(priority, text.c_str());
    else
        syslog(LOG_USER | priority, "%s", text.c_str());
    return 1;
}

bool StandardOutputIsSeekable()
{
    // The newline reaches the output whatever the answer; ftell gives -1 on a pipe or a terminal.
    fputc('\n', stdout);
    fflush(stdout);
    return ftell(stdout) != -1;
}

bool InstallSystemLogHookIfNeeded()
{
    if (StandardOutputIsSeekable())
        return false;
    SetConsolePrintHook(SystemLogPrintHook);
    return true;
}

void SetSystemLogSink(SystemLogSink sink)
{
    g_Sink = sink;
}
