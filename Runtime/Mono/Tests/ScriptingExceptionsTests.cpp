// Exceptions across the boundary: the file and line taken from stack texts, exceptions of engine-called methods
// logged once where the runtime says they were thrown, and raises from internal calls that leave native frames
// in order.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include <cstdarg>
#include <mono/metadata/object.h>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
class ScriptingExceptions : public MonoManagerTest
{
protected:
    MonoMethod* Method(const char* name, int count)
    {
        MonoClass* klass = GetMonoManager().FindClass("CorvaneHostTests", "Calls");
        return klass != nullptr ? mono_class_get_method_from_name(klass, name, count) : nullptr;
    }
    std::string CallString(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoObject* result = InvokeMethodLoggingException(Method(name, count), nullptr, arguments);
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
    }
};

std::string FormatMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatExceptionMessage(format, arguments);
    va_end(arguments);
    return text;
}
} // namespace

TEST(ScriptingStackTraceText, FileAndLineOfTheFrameToReport)
{
    SetBaseDirectory("/data/game");
    const struct
    {
        const char* text;
        bool result;
        const char* file;
        int line;
    } cases[] = {
        {"Player:Update() (at Assets/Player.cs:42)\n", false, "Assets/Player.cs", 42},
        {"A:B() (at Assets\\Win\\Path.cs:7)\n", false, "Assets/Win/Path.cs", 7},
        // A frame inside the data folder is the answer.
        {"A:B() (at /data/game/Assets/In.cs:3)\nC:D() (at Assets/Next.cs:9)\n", false, "/data/game/Assets/In.cs", 3},
        // Library code outside the data folder: the first relative frame after it.
        {"Lib:F() (at /build/lib/List.cs:100)\nLib:G() (at /build/lib/X.cs:5)\nGame:H() (at Assets/Game.cs:12)\n",
         true, "Assets/Game.cs", 12},
        // No relative frame: the absolute one stands.
        {"Lib:F() (at /build/lib/List.cs:100)\nLib:G() (at /build/lib/X.cs:5)\n", true, "/build/lib/List.cs", 100},
        // Nothing to parse: outputs untouched.
        {"Player:Update()\n", false, "untouched", -1},
        {"(at no colon", false, "untouched", -1},
        {"", false, "untouched", -1},
    };
    for (const auto& c : cases)
    {
        std::string file = "untouched";
        int line = -1;
        EXPECT_EQ(c.result, ExtractFileAndLineFromStackTrace(c.text, line, file)) << c.text;
        EXPECT_EQ(c.file, file) << c.text;
        EXPECT_EQ(c.line, line) << c.text;
    }
    ClearBaseDirectory();
}

TEST(ScriptingExceptionMessage, LongMessagesAreCutTo5119Bytes)
{
    const std::string longText(6000, 'x');
    EXPECT_EQ(5119u, FormatMessage("%s", longText.c_str()).size());
    EXPECT_EQ(std::string(5119, 'x'), FormatMessage("%s", longText.c_str()));
    EXPECT_EQ("index 3 of 2", FormatMessage("index %d of %d", 3, 2));
}

TEST_F(ScriptingExceptions, ExceptionOfAnEngineCalledMethodIsLoggedOnceWhereTheRuntimeSaysItWasThrown)
{
    LoadTestAssemblies();
    const std::string oracle = CallString("ThrowingFrame");
    ASSERT_NE(std::string::npos, oracle.find("HostTests.cs:")) << oracle;

    ConsoleCapture::Clear();
    EXPECT_EQ(nullptr, InvokeMethodLoggingException(Method("Throw", 0), nullptr, nullptr));
    EXPECT_EQ(1, ConsoleCapture::Count("InvalidOperationException: thrown by a script")) << ConsoleCapture::Joined();
    const std::string joined = ConsoleCapture::Joined();
    // The console line of an exception ends with "(Filename: <file> Line: <line>)".
    const size_t colon = oracle.rfind(':');
    const std::string expected =
        "(Filename: " + oracle.substr(0, colon) + " Line: " + oracle.substr(colon + 1) + ")";
    EXPECT_NE(std::string::npos, joined.find(expected)) << expected << "\n" << joined;
    EXPECT_NE(std::string::npos, joined.find("CorvaneHostTests.Calls:Throw() (at ")) << joined;
}

TEST_F(ScriptingExceptions, RaisingFromAnInternalCallReleasesTheLockAndRunsDestructors)
{
    LoadTestAssemblies();
    RaiseGuardDestructorCount() = 0;
    EXPECT_EQ("System.InvalidOperationException:raised with a lock held", CallString("CallRaiseWithLockHeld"));
    EXPECT_EQ(1, RaiseGuardDestructorCount());
    EXPECT_TRUE(RaiseLockIsFree());
    // The script caught it: nothing was logged.
    EXPECT_FALSE(ConsoleCapture::Contains("raised with a lock held"));
}

TEST_F(ScriptingExceptions, TheHostRaisesTheEngineExceptionIntoTheScript)
{
    LoadTestAssemblies();
    void* arguments[] = {ScriptingStringNew("no such level")};
    EXPECT_EQ("CorvaneEngine.CorvaneException:no such level", CallString("CallRaiseCorvane", arguments, 1));
}

TEST_F(ScriptingExceptions, DefaultConstructorRunsOnlyWhenThereIsOne)
{
    LoadTestAssemblies();
    MonoClass* versionClass = GetMonoManager().FindClass("System", "Version");
    MonoObject* version = mono_object_new(mono_domain_get(), versionClass);
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    CallDefaultConstructor(version, &exception);
    EXPECT_EQ(nullptr, exception);
    // System.Exception has one; a static class (Calls) has none: nothing runs, nothing is reported.
    MonoObject* calls = mono_object_new(mono_domain_get(), GetMonoManager().FindClass("CorvaneHostTests", "Calls"));
    exception = reinterpret_cast<MonoObject*>(1);
    CallDefaultConstructor(calls, &exception);
    EXPECT_EQ(nullptr, exception);
}

TEST_F(ScriptingExceptions, AwkwardExceptionsAreLoggedOnceWithoutTakingTheHostDown)
{
    LoadTestAssemblies();
    MonoClass* awkward = GetMonoManager().FindClass("CorvaneHostTests", "Awkward");
    ASSERT_NE(nullptr, awkward);
    const struct
    {
        const char* method;
        const char* logged;
    } cases[] = {
        {"ThrowNullMessage", "NullMessageException"},
        // Longer than any message buffer (what the console capture keeps of it is cut, so the file is not checked).
        {"ThrowHuge", "InvalidOperationException: huge xxx"},
        // The type's initialiser threw: the script sees the runtime's wrapper, the first time and every time after.
        {"TouchBrokenType", "TypeInitializationException"},
        {"TouchBrokenType", "TypeInitializationException"},
    };
    for (const auto& c : cases)
    {
        ConsoleCapture::Clear();
        EXPECT_EQ(nullptr, CallStaticMethodByClass(awkward, c.method)) << c.method;
        EXPECT_EQ(1, ConsoleCapture::Count(c.logged)) << c.method << ": " << ConsoleCapture::Joined().substr(0, 2000);
        if (std::string(c.method) != "ThrowHuge")
        {
            EXPECT_NE(std::string::npos, ConsoleCapture::Joined().find("HostTests.cs")) << c.method;
        }
    }
    // The message getter throws while the report is made: that is reported instead, and the host goes on.
    ConsoleCapture::Clear();
    EXPECT_EQ(nullptr, CallStaticMethodByClass(awkward, "ThrowThrowingMessage"));
    EXPECT_TRUE(ConsoleCapture::Contains("Couldn't extract exception string from exception"))
        << ConsoleCapture::Joined();
    EXPECT_NE(std::string::npos, CallString("ThrowingFrame").find("HostTests.cs:"));
}

TEST_F(ScriptingExceptions, AnInternalCallThatCallsBackIntoTheScriptSurvivesCollections)
{
    LoadTestAssemblies();
    MonoClass* awkward = GetMonoManager().FindClass("CorvaneHostTests", "Awkward");
    void* arguments[] = {ScriptingStringNew("Nested"), nullptr};
    int depth = 4;
    arguments[1] = &depth;
    MonoObject* result =
        InvokeMethodLoggingException(mono_class_get_method_from_name(awkward, "Reenter", 2), nullptr, arguments);
    EXPECT_EQ("bottom<11<22<33<44", ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)));

    // An exception at the bottom is logged once, by the innermost engine call; the levels above go on.
    ConsoleCapture::Clear();
    void* throwing[] = {ScriptingStringNew("NestedThrows"), &depth};
    EXPECT_EQ(nullptr,
              InvokeMethodLoggingException(mono_class_get_method_from_name(awkward, "Reenter", 2), nullptr, throwing));
    EXPECT_EQ(1, ConsoleCapture::Count("thrown at the bottom")) << ConsoleCapture::Joined();
}
