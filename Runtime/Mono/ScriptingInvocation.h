// Every call the engine makes into a script: an invocation built on the stack with its method record, receiver,
// log context and up to ten arguments, optionally checked, then invoked. Exceptions never reach engine code: they
// are stored, logged when asked, and the result is null. Also the calls of static methods by name.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingMethod.h"

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

enum InvocationArgumentType
{
    kInvocationBool = 0,
    kInvocationInt = 1,
    kInvocationFloat = 2,
    kInvocationString = 3,
    // A managed object or caller data (a value-type structure, say); objects are class-checked by Check.
    kInvocationStruct = 4,
    kInvocationObject = 6,
};

struct InvocationArguments
{
    enum
    {
        kMaxArguments = 10
    };
    // Booleans, integers and floats live here; the argument pointer of each points at its slot.
    uint32_t values[kMaxArguments];
    void* pointers[kMaxArguments];
    int32_t types[kMaxArguments];
    int32_t count;

    InvocationArguments();
    void AddBool(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // A new managed string of the UTF-8 text.
    void AddString(const char* utf8);
    void AddString(const std::string& utf8);
    void AddStruct(void* pointer);
    void AddObject(MonoObject* object);

  private:
    // False (and an error) when the list is full: the argument is not added.
    bool HasRoom();
};

class ScriptingInvocationNoArgs
{
  public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethod* method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() = default;

    virtual MonoObject* InvokeWithException(MonoObject** exception);
    // A method is set, an instance method has a receiver and a static one has none; logs which is wrong.
    virtual bool Check();

    MonoObject* Invoke();
    MonoObject* InvokeChecked();

    ScriptingMethod* method = nullptr;
    MonoObject* object = nullptr;
    // The instance ID the log entries of this call name.
    int32_t logContext = 0;
    bool logException = true;
    MonoObject* exception = nullptr;

  protected:
    MonoObject* Call(void** arguments, MonoObject** exceptionOut, bool* rawBoolean);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
  public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethod* method) : ScriptingInvocationNoArgs(method) {}
    // The method found by name in the class found by namespace and name; null (and nothing to call) when missing.
    ScriptingInvocation(const char* nameSpace, const char* className, const char* methodName);
    ScriptingInvocation(MonoClass* klass, const char* methodName);

    MonoObject* InvokeWithException(MonoObject** exception) override;
    // The base check, then the argument count against the method's parameters and the class of each checked
    // object argument against its parameter's class. An argument mismatch logs nothing.
    bool Check() override;

    // True when the method returned true without an exception (coroutines' MoveNext).
    bool InvokeReturnsTrue(MonoObject** exception);
    bool InvokeReturnsTrue();
    // Lowers the argument count to the method's parameter count.
    void TrimArguments();

    InvocationArguments arguments;
};

// A static method of the class by name (any parameter count); logs "Couldn't call method %s in class %s because it
// wasn't found." when there is none. Exceptions are logged; the result is null with one.
MonoObject* CallStaticMethodByClass(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception);
MonoObject* CallStaticMethodByClass(MonoClass* klass, const char* methodName, void** arguments = nullptr);
// The same as CallStaticMethodByClass, by the name of the piece of engine API that asks for it.
MonoObject* CallStaticMethodByName(MonoClass* klass, const char* methodName, void** arguments = nullptr);
// A static method of the engine API (namespaces "CorvaneEngine", "CorvaneEditor", "CorvaneEditorInternal");
// logs "Couldn't call method %s because the class %s couldn't be found." when there is none.
MonoObject* CallEngineStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                         MonoObject** exception);
MonoObject* CallEngineStaticMethodByName(const char* className, const char* methodName, void** arguments = nullptr);
// Calls a static method after the thread check; an exception is logged (no context) and the result is null.
MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments, MonoObject** exception);
MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments = nullptr);
