// Internal calls of CorvaneEngine.Object: the name of the engine object and its text form.
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/ScriptingExport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
MonoString* Object_get_name(MonoObject* self)
{
    Object* object = ScriptingGetObject<Object>(self);
    if (object == nullptr)
        return nullptr;
    return ScriptingStringNew(object->GetName());
}

void Object_set_name(MonoObject* self, MonoString* name)
{
    Object* object = ScriptingGetObject<Object>(self);
    if (object == nullptr)
        return;
    object->SetName(ScriptingStringToCpp(name).c_str());
}

// A null or dead receiver is "null", not an exception.
MonoString* Object_ToString(MonoObject* self)
{
    return ScriptingStringNew(Object::ToDisplayString(ScriptingObjectToObject<Object>(self)));
}
} // namespace

SCRIPTING_EXPORT("CorvaneEngine.Object::get_name", Object_get_name)
SCRIPTING_EXPORT("CorvaneEngine.Object::set_name", Object_set_name)
SCRIPTING_EXPORT("CorvaneEngine.Object::ToString", Object_ToString)
