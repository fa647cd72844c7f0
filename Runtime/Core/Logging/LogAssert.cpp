// ReportMessage, the message formatter and dispatcher, and the console writers.
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// Installing a hook is a plain store: the pointers are only ever replaced whole.
ConsolePrintHook g_ConsolePrintHook = nullptr;
// Null until the first console print, which falls back to stdout; nothing else in this file sets
// it.
FILE* g_ConsoleStream = nullptr;
LogCallback g_LogCallback = nullptr;
// When false, the log callback runs only on the main thread. SetLogCallback sets this flag
// together with g_LogCallback.
bool g_LogCallbackAnyThread = false;
// Runs before each ReportMessage dispatch and may rewrite the stack traces, the file and the line;
// the message is passed to it read-only.
PreLogHook g_PreLogHook = nullptr;
// While null, CallReloadHook returns its argument unchanged.
ReloadHook g_ReloadHook = nullptr;

// Guarded by g_ListenerMutex; listeners are called in registration order.
std::mutex g_ListenerMutex;
// Created on the first registration and deleted by ReleaseLogListeners; a registration after that
// creates it again.
std::vector<LogListener>* g_LogListeners = nullptr;

// Re-entry slot: 1 while this thread is inside LogMessageToFile.
thread_local int t_InsideLog = 0;

// The attribute gives printf checking on the format strings below; the function forwards to
// PrintConsoleV with the chosen console type.
int PrintConsoleTyped(int consoleType, const char* format, ...) __attribute__((format(printf, 2, 3)));
int PrintConsoleTyped(int consoleType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = PrintConsoleV(consoleType, format, args);
    va_end(args);
    return result;
}
} // namespace

// Bits are tested in priority order, so the exception bit wins over any error bit: 0x20000 | 0x1
// gives an exception. 0x804 has no exception bit but matches the error mask, so it is an error. A
// mode with none of the tested bits, such as 0, is a plain log.
int LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// Independent of LogTypeFromMode and tested in a different order: log bits first, then warning,
// then assert, else error. So 0x804 prints with the log writer although its log type is error, and
// 0x20104 prints as a log.
int ConsoleTypeFromMode(int mode)
{
    if (mode & 0x404)
        return kConsoleLog;
    if (mode & 0x280)
        return kConsoleWarning;
    if (mode & 0x2)
        return kConsoleAssert;
    return kConsoleError;
}

// stackTrace reaches LogMessageToFile as a non-null string even when it is empty, so every message
// sent from here takes the multi-line console form. Every path returns 0.
int ReportMessage(const char* message, int errorCode, const char* file, int line, int mode, int instanceID,
                  int identifier)
{
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string fileText = file ? file : "";
    if (g_PreLogHook)
    {
        // The hook takes a std::string, so it gets a copy; a null message becomes empty.
        std::string messageCopy = message ? message : "";
        g_PreLogHook(messageCopy, strippedStackTrace, stackTrace, errorCode, fileText, line, mode, instanceID);
    }
    LogMessageToFile(message, strippedStackTrace.c_str(), stackTrace.c_str(), errorCode, fileText.c_str(), line,
                     mode, instanceID, identifier);
    return 0;
}

void LogMessageToFile(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorCode,
                      const char* file, int line, int mode, int /*instanceID*/, int /*identifier*/)
{
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";
    const int logType = LogTypeFromMode(mode);

    // A message logged on this thread while another is being dispatched, for example from the
    // callback or a listener, is dropped whole: no callback, no listener and no console output.
    if (t_InsideLog == 1)
        return;
    t_InsideLog = 1;

    LogCallback callback = g_LogCallback;
    // Without the any-thread flag, a message from a worker thread skips the callback but still
    // reaches the listeners and the console.
    if (callback && (g_LogCallbackAnyThread || CurrentThreadIsMainThread()))
        callback(message, strippedStackTrace ? strippedStackTrace : "", logType);

    std::string consoleText = message;
    // Even an empty trace appends the newline, and that newline selects the multi-line form below.
    if (stackTrace)
    {
        consoleText += '\n';
        consoleText += stackTrace;
    }

    if (errorCode != 0)
        NotifyLogListeners(logType, "%s (Error: %d)\n\n", message, errorCode);
    else
        NotifyLogListeners(logType, "%s\n\n", message);

    const int consoleType = ConsoleTypeFromMode(mode);
    // The text counts as multi-line if the message or the trace has a newline. That form breaks
    // the line before the location and ends with a blank line.
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    // Widened to long to match the %li conversions.
    const long code = errorCode;
    const long lineNumber = line;
    if (errorCode != 0)
    {
        if (multiLine)
            PrintConsoleTyped(consoleType, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(), code,
                              file, lineNumber);
        else
            PrintConsoleTyped(consoleType, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(), code, file,
                              lineNumber);
    }
    else
    {
        if (multiLine)
            PrintConsoleTyped(consoleType, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, lineNumber);
        else
            PrintConsoleTyped(consoleType, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, lineNumber);
    }

    // Every path past the guard reaches this line, so the next message on this thread logs
    // normally.
    t_InsideLog = 0;
}

int PrintConsoleV(int consoleType, const char* format, va_list args)
{
    // The hook gets its own va_list copy because args is still needed for vfprintf. Any return
    // value other than 1 is the result and ends the print; 1 means print to the stream as well.
    if (ConsolePrintHook hook = g_ConsolePrintHook)
    {
        va_list copy;
        va_copy(copy, args);
        int handled = hook(consoleType, format, copy);
        va_end(copy);
        if (handled != 1)
            return handled;
    }
    if (g_ConsoleStream == nullptr)
        g_ConsoleStream = stdout;
    if (g_ConsoleStream == nullptr)
        return 0;
    int written = vfprintf(g_ConsoleStream, format, args);
    // Flushed on every call so that nothing stays in the stream's buffer.
    fflush(g_ConsoleStream);
    return written;
}

int PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = PrintConsoleV(kConsolePlain, format, args);
    va_end(args);
    return result;
}

#define DEFINE_TYPED_PRINT(name, type) \
    int name(const char* format, ...) \
    { \
        va_list args; \
        va_start(args, format); \
        int result = PrintConsoleV(type, format, args); \
        va_end(args); \
        return result; \
    }
DEFINE_TYPED_PRINT(PrintConsoleLog, kConsoleLog)
DEFINE_TYPED_PRINT(PrintConsoleWarning, kConsoleWarning)
DEFINE_TYPED_PRINT(PrintConsoleAssert, kConsoleAssert)
DEFINE_TYPED_PRINT(PrintConsoleError, kConsoleError)
#undef DEFINE_TYPED_PRINT

void PrintConsoleLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // A negative length means 1023; zero prints nothing.
    const size_t maxLength = maxLineLength < 0 ? 1023 : static_cast<size_t>(maxLineLength);
    if (maxLength == 0)
        return;
    const char* p = text;
    // Leading line breaks are skipped here, and runs of breaks after each line are skipped below,
    // so empty lines never print.
    while (*p == '\n' || *p == '\r')
        ++p;
    std::string piece;
    while (*p != '\0')
    {
        size_t lineLength = strcspn(p, "\n\r");
        // A line longer than the limit prints in limit-sized pieces, and breaks are skipped only
        // after the last piece. For example, "abcdefg\nhi" with a limit of 3 gives abc, def, g and
        // hi.
        bool cut = lineLength > maxLength;
        size_t pieceLength = cut ? maxLength : lineLength;
        piece.assign(p, pieceLength);
        PrintConsole("%s\n", piece.c_str());
        p += pieceLength;
        if (!cut)
        {
            while (*p == '\n' || *p == '\r')
                ++p;
        }
    }
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    g_ConsolePrintHook = hook;
}

ConsolePrintHook GetConsolePrintHook()
{
    return g_ConsolePrintHook;
}

// The two values are stored separately, not as one unit.
void SetLogCallback(LogCallback callback, bool anyThread)
{
    g_LogCallback = callback;
    g_LogCallbackAnyThread = anyThread;
}

void SetPreLogHook(PreLogHook hook)
{
    g_PreLogHook = hook;
}

void RegisterLogListener(LogListener listener)
{
    std::lock_guard<std::mutex> lock(g_ListenerMutex);
    if (g_LogListeners == nullptr)
        g_LogListeners = new std::vector<LogListener>();
    // There is no duplicate check: a listener registered twice is called twice.
    g_LogListeners->push_back(listener);
}

void NotifyLogListeners(int logType, const char* format, ...)
{
    std::vector<LogListener> listeners;
    {
        std::lock_guard<std::mutex> lock(g_ListenerMutex);
        if (g_LogListeners == nullptr || g_LogListeners->empty())
            return;
        // The list is copied under the lock and called outside it, so a listener may register
        // another listener without deadlock. A listener added during the loop is first called on
        // the next message.
        listeners = *g_LogListeners;
    }
    for (LogListener listener : listeners)
    {
        va_list args;
        // Each listener needs a fresh va_list because the previous listener consumed its
        // arguments.
        va_start(args, format);
        listener(logType, format, args);
        va_end(args);
    }
}

void ReleaseLogListeners()
{
    std::lock_guard<std::mutex> lock(g_ListenerMutex);
    delete g_LogListeners;
    g_LogListeners = nullptr;
}

void SetReloadHook(ReloadHook hook)
{
    g_ReloadHook = hook;
}

int CallReloadHook(int value)
{
    return g_ReloadHook ? g_ReloadHook(value) : value;
}
