// Invocations of managed methods: the checks and their texts, the direct entry of parameterless instance methods,
// arguments of every kind, exceptions stored and logged (or not), boolean results, and static calls by name.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <thread>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// The fixture finds the Receiver class once. Its helpers build initialised objects of named
// classes and read Receiver's ticks and last fields.
class ScriptingInvocations : public MonoManagerTest
{
  protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        LoadTestAssemblies();
        receiverClass = GetMonoManager().FindClass("CorvaneHostTests", "Receiver");
        ASSERT_NE(nullptr, receiverClass);
        ConsoleCapture::Clear();
    }
    MonoObject* NewObject(const char* name = "Receiver")
    {
        // mono_object_new only allocates. mono_runtime_object_init then runs the parameterless
        // constructor, so the fields start as the class sets them.
        MonoObject* object = mono_object_new(mono_domain_get(), GetMonoManager().FindClass("CorvaneHostTests", name));
        mono_runtime_object_init(object);
        return object;
    }
    ScriptingMethod* Method(const char* name) { return FindScriptingMethod(receiverClass, name); }
    int Ticks(MonoObject* receiver)
    {
        int ticks = 0;
        // mono_field_get_value copies the int field into ticks. The field is looked up by name on
        // every call.
        mono_field_get_value(receiver, mono_class_get_field_from_name(receiverClass, "ticks"), &ticks);
        return ticks;
    }
    std::string Last(MonoObject* receiver)
    {
        MonoString* last = nullptr;
        // For a reference field the copied value is the MonoString pointer, which may be null.
        mono_field_get_value(receiver, mono_class_get_field_from_name(receiverClass, "last"), &last);
        return ScriptingStringToCpp(last);
    }

    MonoClass* receiverClass = nullptr;
};
} // namespace

TEST_F(ScriptingInvocations, CheckRefusesAMissingMethodAndAMismatchedReceiverWithItsText)
{
    MonoObject* receiver = NewObject();
    // Each case gives a method name or null, whether a receiver is set, the expected Check result,
    // and the one message that must be logged, or null for no message.
    const struct
    {
        const char* method;
        bool withObject;
        bool result;
        const char* message;
    } cases[] = {
        {nullptr, true, false, "Failed to call function because it was null"},
        {"Tick", false, false, "Failed to call instance function Tick because the no object was provided"},
        {"Add", true, false, "Failed to call static function Add because an object was provided"},
        {"Tick", true, true, nullptr},
        {"Add", false, true, nullptr},
    };
    for (const auto& c : cases)
    {
        ConsoleCapture::Clear();
        // A null name gives a null method, which is the first case.
        ScriptingInvocationNoArgs invocation(c.method != nullptr ? Method(c.method) : nullptr);
        invocation.object = c.withObject ? receiver : nullptr;
        EXPECT_EQ(c.result, invocation.Check()) << (c.method ? c.method : "null");
        if (c.message != nullptr)
            EXPECT_EQ(1, ConsoleCapture::Count(c.message)) << ConsoleCapture::Joined();
        else
            EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
    }
    // A refused check calls nothing.
    ScriptingInvocationNoArgs unchecked(Method("Tick"));
    // unchecked has no receiver, so InvokeChecked returns null and Tick never runs, as the tick
    // count of 0 shows.
    EXPECT_EQ(nullptr, unchecked.InvokeChecked());
    EXPECT_EQ(0, Ticks(receiver));
}

TEST_F(ScriptingInvocations, CheckComparesArgumentCountAndObjectClassesSilently)
{
    MonoObject* receiver = NewObject();
    MonoObject* derived = NewObject("DerivedReceiver");
    MonoObject* text = reinterpret_cast<MonoObject*>(ScriptingStringNew("a string"));
    const struct
    {
        const char* method;
        MonoObject* first;
        MonoObject* second;
        int count;
        bool result;
    } cases[] = {
        {"Describe", receiver, nullptr, 1, true},   {"Describe", derived, nullptr, 1, true}, // a derived class passes
        {"Describe", text, nullptr, 1, false},                                               // another class does not
        {"Describe", nullptr, nullptr, 1, true},    // a null reference has no class to refuse
        {"Describe", receiver, nullptr, 0, false},  // too few
        {"Describe", receiver, receiver, 2, false}, // too many
        {"Both", receiver, text, 2, false},         // implementing an interface does not count
    };
    for (const auto& c : cases)
    {
        // Arguments are added with AddStruct. Check compares their count and the classes of the
        // objects with the parameters, without logging.
        ScriptingInvocation invocation(receiverClass, c.method);
        if (c.count > 0)
            invocation.arguments.AddStruct(c.first);
        if (c.count > 1)
            invocation.arguments.AddStruct(c.second);
        EXPECT_EQ(c.result, invocation.Check()) << c.method << " " << c.count;
    }
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();

    // TrimArguments lowers the count to the parameters the method takes.
    ScriptingInvocation trimmed(receiverClass, "Describe");
    trimmed.arguments.AddStruct(derived);
    trimmed.arguments.AddInt(3);
    // Describe takes one parameter, so TrimArguments drops the int and the count falls from 2 to
    // 1. InvokeChecked then passes and returns the class name of derived.
    trimmed.TrimArguments();
    EXPECT_EQ(1, trimmed.arguments.count);
    EXPECT_EQ("DerivedReceiver", ScriptingStringToCpp(reinterpret_cast<MonoString*>(trimmed.InvokeChecked())));
}

TEST_F(ScriptingInvocations, ParameterlessInstanceMethodsRunThroughTheirDirectEntry)
{
    // Only parameterless instance methods whose result needs no boxing and that cannot be inlined get an entry.
    EXPECT_NE(nullptr, Method("Tick")->entry);
    EXPECT_NE(nullptr, Method("Next")->entry);
    EXPECT_NE(nullptr, Method("Name")->entry);
    EXPECT_NE(nullptr, Method("FailAfterWork")->entry);
    EXPECT_EQ(nullptr, Method("Fail")->entry); // small enough to inline
    // Twice's int result needs boxing, Take has parameters and Add is static, so none of them has
    // a direct entry.
    EXPECT_EQ(nullptr, Method("Twice")->entry);
    EXPECT_EQ(nullptr, Method("Take")->entry);
    EXPECT_EQ(nullptr, Method("Add")->entry);
    // GetScriptingMethod of the MonoMethod returns the same record.
    EXPECT_EQ(Method("Tick"), GetScriptingMethod(Method("Tick")->method)); // one record per method

    MonoObject* receiver = NewObject();
    ScriptingInvocationNoArgs tick(Method("Tick"));
    tick.object = receiver;
    // exception starts non-null, so the test sees it reset to null when the call succeeds.
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    EXPECT_EQ(nullptr, tick.InvokeWithException(&exception));
    EXPECT_EQ(nullptr, exception);
    tick.Invoke();
    // One call through InvokeWithException and one through Invoke give 2 ticks.
    EXPECT_EQ(2, Ticks(receiver));

    ScriptingInvocationNoArgs name(Method("Name"));
    name.object = receiver;
    // Name reports the tick count at the time of the call, which is 2.
    EXPECT_EQ("receiver 2", ScriptingStringToCpp(reinterpret_cast<MonoString*>(name.Invoke())));
    // A value result comes boxed through the generic invoke.
    ScriptingInvocationNoArgs twice(Method("Twice"));
    twice.object = receiver;
    MonoObject* boxed = twice.Invoke();
    ASSERT_NE(nullptr, boxed);
    // Called with ticks at 2, Twice returns 4.
    EXPECT_EQ(4, *static_cast<int*>(mono_object_unbox(boxed)));
    // A boolean of the direct entry is boxed as the generic invoke would.
    ScriptingInvocationNoArgs next(Method("Next"));
    next.object = receiver;
    MonoObject* flag = next.Invoke();
    ASSERT_NE(nullptr, flag);
    EXPECT_EQ(1, *static_cast<uint8_t*>(mono_object_unbox(flag))); // the third tick
}

TEST_F(ScriptingInvocations, InvokeReturnsTrueReadsTheBooleanAndAnswersFalseOnAnException)
{
    MonoObject* receiver = NewObject();
    ScriptingInvocation next(receiverClass, "Next");
    next.object = receiver;
    std::vector<bool> answers;
    // A fresh receiver answers true three times and false on the fourth call.
    for (int i = 0; i < 4; ++i)
        answers.push_back(next.InvokeReturnsTrue());
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), answers);

    ScriptingInvocation throws(receiverClass, "NextThrows");
    throws.object = receiver;
    MonoObject* exception = nullptr;
    // On an exception, InvokeReturnsTrue answers false, stores the exception both in the out
    // pointer and in the invocation, and logs it once.
    EXPECT_FALSE(throws.InvokeReturnsTrue(&exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(exception, throws.exception);
    EXPECT_EQ(1, ConsoleCapture::Count("InvalidOperationException: thrown by MoveNext")) << ConsoleCapture::Joined();

    // The generic invoke's boxed boolean is read the same way (a static method has no direct entry).
    ScriptingInvocation add(receiverClass, "Add"); // an int result is not a boolean: false
    add.arguments.AddInt(1);
    add.arguments.AddInt(2);
    // The boxed int result 3 is not a boolean, so the answer is false.
    EXPECT_FALSE(add.InvokeReturnsTrue());
}

TEST_F(ScriptingInvocations, ExceptionsAreStoredAndLoggedUnlessLoggingIsOff)
{
    MonoObject* receiver = NewObject();
    ScriptingInvocationNoArgs fail(Method("Fail"));
    fail.object = receiver;
    MonoObject* exception = nullptr;
    // Fail throws. The call returns null, stores the exception, and logs the message together with
    // the throwing frame.
    EXPECT_EQ(nullptr, fail.InvokeWithException(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, fail.exception);
    EXPECT_EQ(1, ConsoleCapture::Count("InvalidOperationException: thrown by an instance method"))
        << ConsoleCapture::Joined();
    EXPECT_EQ(1, ConsoleCapture::Count("CorvaneHostTests.Receiver:Fail() (at ")) << ConsoleCapture::Joined();
    // Through the direct entry the throwing frame keeps its file and line as well.
    ConsoleCapture::Clear();
    ScriptingInvocationNoArgs failLater(Method("FailAfterWork"));
    failLater.object = receiver;
    // FailAfterWork has a direct entry, and its log still names the method and gives the script
    // file with a line.
    failLater.Invoke();
    EXPECT_EQ(1, ConsoleCapture::Count("InvalidOperationException: thrown after some work"));
    EXPECT_EQ(1, ConsoleCapture::Count("CorvaneHostTests.Receiver:FailAfterWork() (at ")) << ConsoleCapture::Joined();
    EXPECT_NE(std::string::npos, ConsoleCapture::Joined().find("HostTests.cs Line: ")) << ConsoleCapture::Joined();

    ConsoleCapture::Clear();
    ScriptingInvocationNoArgs quiet(Method("Fail"));
    quiet.object = receiver;
    // With logException off, the exception is still stored but nothing is written.
    quiet.logException = false;
    quiet.Invoke();
    EXPECT_NE(nullptr, quiet.exception);
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();

    // An unchecked instance call without receiver is not made: it fails as a null reference would.
    ScriptingInvocationNoArgs noReceiver(Method("Tick"));
    // Invoke, without Check, on an instance method with no receiver returns null and logs a
    // NullReferenceException.
    EXPECT_EQ(nullptr, noReceiver.Invoke());
    EXPECT_EQ(1, ConsoleCapture::Count("NullReferenceException")) << ConsoleCapture::Joined();
}

TEST_F(ScriptingInvocations, ArgumentsOfEveryKindReachTheMethod)
{
    MonoObject* receiver = NewObject();
    ScriptingInvocation take(receiverClass, "Take");
    take.object = receiver;
    // Four kinds of argument are added. Their type codes are recorded in order as 0 to 3, and
    // Check accepts them.
    take.arguments.AddBool(true);
    take.arguments.AddInt(-7);
    take.arguments.AddFloat(2.5f);
    // The non-ASCII UTF-8 bytes must come back unchanged in last.
    take.arguments.AddString("text \xC3\xA9");
    EXPECT_TRUE(take.Check());
    take.Invoke();
    EXPECT_EQ("True -7 2.5 text \xC3\xA9", Last(receiver));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}),
              std::vector<int>(take.arguments.types, take.arguments.types + take.arguments.count));

    // This invocation is built from the namespace, class and method names. Describe needs no
    // receiver, and AddObject marks its argument as kInvocationObject.
    ScriptingInvocation describe("CorvaneHostTests", "Receiver", "Describe");
    describe.arguments.AddObject(NewObject("DerivedReceiver"));
    EXPECT_EQ(kInvocationObject, describe.arguments.types[0]);
    EXPECT_EQ("DerivedReceiver", ScriptingStringToCpp(reinterpret_cast<MonoString*>(describe.Invoke())));

    // The list holds ten; an eleventh is refused with an error.
    InvocationArguments full;
    // Eleven ints are added, but the list keeps 10. The eleventh is refused, with one error
    // logged.
    for (int i = 0; i < 11; ++i)
        full.AddInt(i);
    EXPECT_EQ(10, full.count);
    EXPECT_EQ(1, ConsoleCapture::Count("An invocation takes at most 10 arguments")) << ConsoleCapture::Joined();
    // Constructed by name, a missing class or method leaves nothing to call.
    EXPECT_EQ(nullptr, ScriptingInvocation("CorvaneHostTests", "NoSuchClass", "Tick").method);
    EXPECT_EQ(nullptr, ScriptingInvocation(receiverClass, "NoSuchMethod").method);
}

TEST_F(ScriptingInvocations, StaticCallsByNameReportWhatIsMissing)
{
    int a = 2, b = 3;
    void* arguments[] = {&a, &b};
    // The ints are passed as raw pointers. The boxed result unboxes to 5, and nothing is logged.
    MonoObject* sum = CallStaticMethodByClass(receiverClass, "Add", arguments);
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(5, *static_cast<int*>(mono_object_unbox(sum)));
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();

    EXPECT_EQ(nullptr, CallStaticMethodByClass(receiverClass, "Missing", nullptr));
    EXPECT_EQ(1, ConsoleCapture::Count("Couldn't call method Missing in class Receiver because it wasn't found."));
    // Both lookups log the same missing-method text, so its count rises to 2.
    EXPECT_EQ(nullptr, CallStaticMethodByName(receiverClass, "Missing"));
    EXPECT_EQ(2, ConsoleCapture::Count("Couldn't call method Missing in class Receiver because it wasn't found."));
    // Engine-API lookups search the engine namespaces only.
    EXPECT_EQ(nullptr, CallEngineStaticMethodByName("Receiver", "Add", arguments));
    EXPECT_EQ(1, ConsoleCapture::Count("Couldn't call method Add because the class Receiver couldn't be found."));

    // An exception of a static call is logged once and the result is null.
    ConsoleCapture::Clear();
    MonoObject* exception = nullptr;
    // The last argument receives the thrown exception, which is also logged once.
    EXPECT_EQ(nullptr, CallStaticMethodByClass(GetMonoManager().FindClass("CorvaneHostTests", "Calls"), "Throw",
                                               nullptr, &exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(1, ConsoleCapture::Count("InvalidOperationException: thrown by a script")) << ConsoleCapture::Joined();
}

TEST_F(ScriptingInvocations, AnUnattachedThreadInvokesNothing)
{
    MonoObject* receiver = NewObject();
    ScriptingInvocationNoArgs tick(Method("Tick"));
    tick.object = receiver;
    // A plain std::thread is not attached to the runtime. Both calls return null, each logs once,
    // and Tick never runs.
    std::thread([&] { EXPECT_EQ(nullptr, tick.Invoke()); }).join();
    std::thread([&] { EXPECT_EQ(nullptr, CallStaticMethodByClass(receiverClass, "Count")); }).join();
    EXPECT_EQ(2, ConsoleCapture::Count("Thread is not attached to scripting runtime"));
    EXPECT_EQ(0, Ticks(receiver));
}
