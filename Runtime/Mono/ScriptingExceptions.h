// Errors across the boundary between engine and scripts: raising managed exceptions into the calling script, and
// turning a managed exception that escaped a script into one log entry with its message, stack trace, file and line.
//
// Raising never unwinds native frames: the exception is set pending on the thread and the runtime throws it when
// the internal call returns. So every caller returns right after a raise, and destructors and lock guards of the
// native frames run as usual (a raise that unwound them would leak locks and memory).
#pragma once

#include <cstdarg>
#include <string>

typedef struct _MonoObject MonoObject;

enum
{
    // Every raise formats into a buffer of this size, so a message keeps at most 5119 bytes.
    kExceptionMessageBufferSize = 5120
};

struct ManagedExceptionInfo
{
    std::string message;
    // After the managed post-processing.
    std::string stackTrace;
    std::string rawStackTrace;
    int errorCode = 0;
    std::string file;
    int line = -1;
};

// The raising operations. Each returns after setting the exception pending; return to the runtime right away.
void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseNullReferenceExceptionEmpty();
// "CorvaneEngine"."CorvaneException" from the engine assembly; logged as an error when that assembly is missing.
void RaiseCorvaneException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raises a NullReferenceException "(null)" and answers false when the pointer is null.
bool RequireArgument(const void* pointer);
bool RequireArgumentValue(int value);
// Sets an already made exception object pending.
void RaiseExceptionObject(MonoObject* exception);

// The message formatted as every raise does, cut to the buffer.
std::string FormatExceptionMessage(const char* format, va_list arguments);

void ExtractExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info);
void PostprocessStackTraceText(const std::string& stackTrace, std::string& output);
// The file and line of the frame to report: the first "(at file:line)" entry, or, when that file is an absolute
// path outside the data folder, the first later entry with a relative file. False when the first entry is the
// answer (or there is none: outputs unchanged).
bool ExtractFileAndLineFromStackTrace(const std::string& text, int& line, std::string& file);
// Scripting::LogException: one log entry of type exception for the managed exception.
void LogManagedException(MonoObject* exception, int instanceID, const std::string& prefix);

// Runs the object's own parameterless constructor, if it has one; the exception it threw, or null.
void CallDefaultConstructor(MonoObject* object, MonoObject** exception);
void CallDefaultConstructorAndLogException(MonoObject* object);
