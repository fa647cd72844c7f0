// The engine's one logging entry point, its console writers and the hooks around them.
//
// Error policy (for the whole engine):
// - Our own bugs: Assert() in debug builds; it reports through ReportMessage with the assert mode, never aborts.
// - Bad data from files, the network or scripts (the common case): report through ReportMessage (usually
//   ErrorString / WarningString) and return a safe value (false, 0, null), leaving state unchanged. Callers go on.
// - Fatal: only out of memory, which is reported and then stops the process.
// Nothing throws, and certainly nothing throws across the managed-code boundary.
#pragma once

#include <cstdarg>
#include <string>

// Mode words passed to ReportMessage. The log type and the console writer are derived from these bits.
enum LogModeBits
{
    kModeError = 0x1,
    kModeAssert = 0x2,
    kModeLog = 0x4,
    kModeErrorExtra = 0x10,
    kModeScriptingHost = 0x40,
    kModeWarning = 0x200,
    kModeScriptCache = 0x800,
    kModeScriptMessage = 0x4000,
    kModeSevere = 0x8000,
    kModeException = 0x20000,
    kModeThreadNotAttached = 0x40000,

    kModeScriptError = 0x4100,
    kModeScriptWarning = 0x4200,
    kModeScriptLog = 0x4400,
    kModeScriptException = 0x20104,
    kModeFatal = 0x8011,
};

// Log type handed to the log callback and the log listeners.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Console type handed to the console print hook (4 is never used).
enum ConsoleType
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};

typedef int (*ConsolePrintHook)(int consoleType, const char* format, va_list args);
typedef void (*LogCallback)(const std::string& message, const std::string& strippedStackTrace, int logType);
typedef void (*PreLogHook)(const std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                           int errorCode, std::string& file, int& line, int mode, int instanceID);
typedef void (*LogListener)(int logType, const char* format, va_list args);
typedef int (*ReloadHook)(int value);

// The log entry of the whole system. Always returns 0; never stops the program.
int ReportMessage(const char* message, int errorCode, const char* file, int line, int mode, int instanceID = 0,
                  int identifier = 0);

// Formats and dispatches one message. A null stackTrace means "absent" and selects the one-line console form.
void LogMessageToFile(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorCode,
                      const char* file, int line, int mode, int instanceID, int identifier);

// Derived types, exposed for the scripting layer and for tests.
int LogTypeFromMode(int mode);
int ConsoleTypeFromMode(int mode);

int PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
int PrintConsoleV(int consoleType, const char* format, va_list args);
int PrintConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int PrintConsoleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
int PrintConsoleAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
int PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a long text line by line; maxLineLength -1 means 1023 characters.
void PrintConsoleLines(const char* text, int maxLineLength);

void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();
void SetLogCallback(LogCallback callback, bool anyThread);
void SetPreLogHook(PreLogHook hook);

void RegisterLogListener(LogListener listener);
void NotifyLogListeners(int logType, const char* format, ...);
void ReleaseLogListeners();

void SetReloadHook(ReloadHook hook);
int CallReloadHook(int value);

// Engine-side shorthands. Most messages carry an empty file name; the line is the caller's.
#define ErrorString(message) ReportMessage(std::string(message).c_str(), 0, "", __LINE__, kModeError)
#define WarningString(message) ReportMessage(std::string(message).c_str(), 0, "", __LINE__, kModeWarning)
#define LogString(message) ReportMessage(std::string(message).c_str(), 0, "", __LINE__, kModeLog)
#define ErrorStringObject(message, object) \
    ReportMessage(std::string(message).c_str(), 0, "", __LINE__, kModeError, (object) ? (object)->GetInstanceID() : 0)
#define WarningStringObject(message, object) \
    ReportMessage(std::string(message).c_str(), 0, "", __LINE__, kModeWarning, (object) ? (object)->GetInstanceID() : 0)

#if defined(NDEBUG)
#define Assert(condition) ((void)0)
#else
#define Assert(condition) \
    do { \
        if (!(condition)) \
            ReportMessage("Assertion failed: " #condition, 0, __FILE__, __LINE__, kModeAssert); \
    } while (0)
#endif
