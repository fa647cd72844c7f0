// The console print hook that mirrors every console line to the system log, for runs whose standard output
// is not a file (a pipe or a terminal, as when the player is started by a launcher).
#pragma once

#include <cstdarg>

// Writes the formatted line to the system log and returns 1, so the line also goes to standard output.
int SystemLogPrintHook(int consoleType, const char* format, va_list args);

// Writes one newline to standard output and asks for its position: false when that query fails.
bool StandardOutputIsSeekable();

// Installs SystemLogPrintHook when standard output is not seekable. Returns whether it did.
bool InstallSystemLogHookIfNeeded();

// Tests replace the system log with their own sink; null restores syslog.
typedef void (*SystemLogSink)(int priority, const char* text);
void SetSystemLogSink(SystemLogSink sink);
