// Method records: a runtime method with what the engine's calls into scripts need to know about it (instance or
// static, and for parameterless instance methods a direct native entry), cached one per runtime method, and the
// one place that turns a record, a receiver and argument pointers into a managed call. Main thread only.
#pragma once

typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;

// How a record's direct entry returns its result.
enum ScriptingMethodReturnKind
{
    kScriptingReturnsVoid = 0,
    kScriptingReturnsObject = 1,
    kScriptingReturnsBoolean = 2,
    // Any other value type: only the runtime's generic invoke boxes it, so such methods get no direct entry.
    kScriptingReturnsValue = 3,
};

struct ScriptingMethod
{
    MonoMethod* method = nullptr;
    // The runtime's native-to-managed thunk, taking (receiver, exception out). Set only for instance methods of
    // reference-type classes without parameters whose result is void, a reference or a boolean, and only for
    // bodies the runtime would not inline into the thunk (see ScriptingMethod.cpp). The runtime of this system
    // compiles just in time, so the thunk stands in for a precompiled entry point.
    void* entry = nullptr;
    ScriptingMethodReturnKind returnKind = kScriptingReturnsVoid;
    bool isInstance = false;
};

// The cached record of a runtime method (made on first use); null for null.
ScriptingMethod* GetScriptingMethod(MonoMethod* method);
// The first method of the class itself, in the runtime's order, of that name (any parameter count); null when none.
ScriptingMethod* FindScriptingMethod(MonoClass* klass, const char* name);
// The same in the class found by namespace and name (core library first, then the loaded assemblies).
ScriptingMethod* FindScriptingMethodInType(const char* nameSpace, const char* className, const char* name);
// Drops every record: their methods belong to assemblies that are about to go.
void ClearScriptingMethods();

const char* ScriptingMethodGetName(const ScriptingMethod* method);
bool ScriptingMethodIsInstance(const ScriptingMethod* method);
int ScriptingMethodGetParamCount(const ScriptingMethod* method);
// The class of the return type; null for void or without a record.
MonoClass* ScriptingMethodGetReturnClass(const ScriptingMethod* method);
// The class of the first parameter; null without parameters.
MonoClass* ScriptingMethodGetFirstParamClass(const ScriptingMethod* method);
bool ScriptingMethodHasAttribute(const ScriptingMethod* method, MonoClass* attributeClass);
// The record of the override the object's class uses.
ScriptingMethod* ScriptingObjectGetVirtualMethod(MonoObject* object, const ScriptingMethod* method);

// Calls the method: through its direct entry when it has one (the arguments are then unused), else through the
// runtime's generic invoke with the argument pointers unchanged. The exception out is cleared first. When
// `rawBoolean` is given and the direct entry returns a boolean, the boolean goes there and the result is null;
// otherwise a direct entry's boolean is boxed, as the generic invoke does. An instance method without receiver is
// not called: the exception out is a NullReferenceException.
MonoObject* ScriptingInvokeMethod(const ScriptingMethod* method, MonoObject* object, void** arguments,
                                  MonoObject** exception, bool* rawBoolean = nullptr);
