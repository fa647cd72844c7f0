// Method records and the call through them.
#include "Runtime/Mono/ScriptingMethod.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Runtime/Mono/MonoManager.h"

namespace
{
const uint32_t kAggressiveInliningFlag = 0x0100;
const long kDefaultInlineLimit = 20;

// The three call shapes of a thunk from mono_method_get_unmanaged_thunk for a parameterless
// instance method: the receiver goes in, an exception comes out, and the result type follows
// ScriptingMethodReturnKind. ScriptingInvokeMethod casts the stored entry to one of them.
typedef void (*VoidEntry)(MonoObject* receiver, MonoException** exception);
typedef MonoObject* (*ObjectEntry)(MonoObject* receiver, MonoException** exception);
typedef MonoBoolean (*BooleanEntry)(MonoObject* receiver, MonoException** exception);

// The map is allocated with new and never deleted, so it stays usable from other static
// destructors. Records live until ClearScriptingMethods, and the pointers GetScriptingMethod hands
// out stay valid until then.
std::unordered_map<MonoMethod*, std::unique_ptr<ScriptingMethod>>& Records()
{
    static auto* records = new std::unordered_map<MonoMethod*, std::unique_ptr<ScriptingMethod>>();
    return *records;
}

// For example, void Update() gives Void, bool IsReady() gives Boolean, string GetName() gives
// Object and int Count() gives Value. A ref bool return fails the by-reference test, so
// mono_type_is_reference decides its kind instead.
ScriptingMethodReturnKind ReturnKindOf(MonoMethodSignature* signature)
{
    MonoType* type = mono_signature_get_return_type(signature);
    if (type == nullptr || mono_type_get_type(type) == MONO_TYPE_VOID)
        return kScriptingReturnsVoid;
    if (mono_type_get_type(type) == MONO_TYPE_BOOLEAN && !mono_type_is_byref(type))
        return kScriptingReturnsBoolean;
    return mono_type_is_reference(type) ? kScriptingReturnsObject : kScriptingReturnsValue;
}

// Whether the runtime may compile the method into the thunk that calls it. An inlined method leaves no frame of its
// own, so an exception it throws would be reported without its file and line: such methods go through the generic
// invoke, which never inlines its target. The runtime inlines bodies below its size limit (20 bytes of code unless
// MONO_INLINELIMIT says otherwise) and any marked for aggressive inlining, never those marked not to be.
bool MayBeInlined(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    mono_method_get_flags(method, &implementationFlags);
    if ((implementationFlags & MONO_METHOD_IMPL_ATTR_NOINLINING) != 0)
        return false;
    if ((implementationFlags & kAggressiveInliningFlag) != 0)
        return true;
    // A method without a header has no IL body to measure, so it counts as inlinable and keeps the
    // generic invoke.
    MonoMethodHeader* header = mono_method_get_header(method);
    if (header == nullptr)
        return true;
    uint32_t codeSize = 0;
    uint32_t maxStack = 0;
    mono_method_header_get_code(header, &codeSize, &maxStack);
    // The header is freed once its code size is read; nothing below uses it.
    mono_metadata_free_mh(header);
    // The variable is read on every call, and a value that does not parse gives 0, under which no
    // body is small enough. With the default 20, a 12-byte body counts as inlinable and gets no
    // thunk, while a 40-byte body gets one.
    const char* limitText = std::getenv("MONO_INLINELIMIT");
    const long limit = limitText != nullptr ? std::strtol(limitText, nullptr, 10) : kDefaultInlineLimit;
    return long(codeSize) < limit;
}

std::unique_ptr<ScriptingMethod> MakeRecord(MonoMethod* method)
{
    auto record = std::make_unique<ScriptingMethod>();
    record->method = method;
    record->isInstance = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) == 0;
    MonoMethodSignature* signature = mono_method_signature(method);
    // Without a signature the record keeps its defaults (void, no entry), so every call to it goes
    // through the generic invoke.
    if (signature == nullptr)
        return record;
    record->returnKind = ReturnKindOf(signature);
    MonoClass* owner = mono_method_get_class(method);
    // Update and the like: parameterless instance methods of behaviours, called every frame. The thunk skips the
    // generic invoke's argument marshalling; it needs a real object receiver and a result it can hand back as is.
    if (record->isInstance && mono_signature_get_param_count(signature) == 0 && !mono_class_is_valuetype(owner) &&
        record->returnKind != kScriptingReturnsValue && !MayBeInlined(method))
    {
        record->entry = mono_method_get_unmanaged_thunk(method);
    }
    return record;
}
} // namespace

ScriptingMethod* GetScriptingMethod(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    // operator[] inserts an empty slot on the first lookup, so the record is made once and the
    // same pointer comes back for every later call with that method.
    std::unique_ptr<ScriptingMethod>& slot = Records()[method];
    if (slot == nullptr)
        slot = MakeRecord(method);
    return slot.get();
}

ScriptingMethod* FindScriptingMethod(MonoClass* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    void* iterator = nullptr;
    // mono_class_get_methods walks only the methods declared on this class, so the first overload
    // in the runtime's order wins whatever its parameters.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::strcmp(mono_method_get_name(method), name) == 0)
            return GetScriptingMethod(method);
    }
    return nullptr;
}

ScriptingMethod* FindScriptingMethodInType(const char* nameSpace, const char* className, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? FindScriptingMethod(manager->FindClass(nameSpace, className), name) : nullptr;
}

void ClearScriptingMethods()
{
    Records().clear();
}

const char* ScriptingMethodGetName(const ScriptingMethod* method)
{
    return method != nullptr ? mono_method_get_name(method->method) : "";
}

bool ScriptingMethodIsInstance(const ScriptingMethod* method)
{
    return method != nullptr && method->isInstance;
}

int ScriptingMethodGetParamCount(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method->method) : nullptr;
    return signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
}

MonoClass* ScriptingMethodGetReturnClass(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method->method) : nullptr;
    MonoType* type = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    if (type == nullptr || mono_type_get_type(type) == MONO_TYPE_VOID)
        return nullptr;
    return mono_class_from_mono_type(type);
}

MonoClass* ScriptingMethodGetFirstParamClass(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method->method) : nullptr;
    if (signature == nullptr || mono_signature_get_param_count(signature) == 0)
        return nullptr;
    void* iterator = nullptr;
    MonoType* first = mono_signature_get_params(signature, &iterator);
    return first != nullptr ? mono_class_from_mono_type(first) : nullptr;
}

bool ScriptingMethodHasAttribute(const ScriptingMethod* method, MonoClass* attributeClass)
{
    if (method == nullptr || attributeClass == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method->method);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    // The result is taken before the attribute info is freed.
    mono_custom_attrs_free(attributes);
    return has;
}

ScriptingMethod* ScriptingObjectGetVirtualMethod(MonoObject* object, const ScriptingMethod* method)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    // The override gets its own cached record and its own entry decision, so a small override can
    // use the generic invoke while the base method uses a thunk.
    return GetScriptingMethod(mono_object_get_virtual_method(object, method->method));
}

MonoObject* ScriptingInvokeMethod(const ScriptingMethod* method, MonoObject* object, void** arguments,
                                  MonoObject** exception, bool* rawBoolean)
{
    *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    // An instance method with no receiver is never entered; the caller gets a new
    // NullReferenceException through the out parameter instead.
    if (method->isInstance && object == nullptr)
    {
        *exception = reinterpret_cast<MonoObject*>(mono_get_exception_null_reference());
        return nullptr;
    }
    if (method->entry == nullptr)
        return mono_runtime_invoke(method->method, object, arguments, exception);

    // The thunk reports through a MonoException*, which is copied to the caller's MonoObject* out
    // only after the call returns.
    MonoException* thrown = nullptr;
    MonoObject* result = nullptr;
    switch (method->returnKind)
    {
    case kScriptingReturnsVoid:
        reinterpret_cast<VoidEntry>(method->entry)(object, &thrown);
        break;
    case kScriptingReturnsObject:
        result = reinterpret_cast<ObjectEntry>(method->entry)(object, &thrown);
        break;
    case kScriptingReturnsBoolean:
    {
        MonoBoolean value = reinterpret_cast<BooleanEntry>(method->entry)(object, &thrown);
        // When the call threw, the value is neither stored nor boxed, and the exception path below
        // returns null.
        if (thrown != nullptr)
            break;
        if (rawBoolean != nullptr)
            *rawBoolean = value != 0;
        else
            result = mono_value_box(mono_domain_get(), mono_get_boolean_class(), &value);
        break;
    }
    // MakeRecord gives no entry to methods of this kind, so a record it built never reaches here;
    // the result stays null.
    case kScriptingReturnsValue:
        break;
    }
    if (thrown != nullptr)
    {
        *exception = reinterpret_cast<MonoObject*>(thrown);
        return nullptr;
    }
    return result;
}
