// The scripting helpers: null references and classes, boxed booleans, array elements, class and type lookups,
// engine-object fields, a class's own method records and collector handles.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <memory>
#include <set>

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"

// Each helper gets a null object, a null class or a zero handle, and must answer with zero, null,
// false or an empty string.
TEST(ScriptingApi, NullReferencesAndClassesGiveEmptyAnswers)
{
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectToComponentPtr(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectGetClass(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectNew(nullptr));
    // Asking for null of a real class such as String still gives a null reference.
    EXPECT_EQ(nullptr, ScriptingObjectNullOfClass(mono_get_string_class()));
    EXPECT_FALSE(ScriptingBoolUnbox(nullptr));
    EXPECT_STREQ("", ScriptingClassGetName(nullptr));
    EXPECT_EQ(nullptr, ScriptingClassGetParent(nullptr));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(nullptr, mono_get_object_class()));
    EXPECT_EQ(nullptr, ScriptingClassGetTypeObject(nullptr));
    EXPECT_EQ(nullptr, ScriptingClassFromTypeObject(nullptr));
    EXPECT_EQ(nullptr, ScriptingGCHandleGetTarget(0));
    // The copy is on the heap and owned by the caller, and the unique_ptr frees it. A null string
    // still gives an empty std::string, never a null pointer, so dereferencing the copy is valid.
    std::unique_ptr<std::string> copy(ScriptingStringToCppCopy(nullptr));
    EXPECT_EQ("", *copy);
}

TEST(ScriptingApi, OnlyATrueBoxedBooleanUnboxesAsTrue)
{
    MonoDomain* domain = mono_domain_get();
    bool yes = true, no = false;
    int32_t one = 1;
    // mono_value_box with the boolean class makes a managed System.Boolean that holds the byte
    // stored in yes.
    EXPECT_TRUE(ScriptingBoolUnbox(mono_value_box(domain, mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(ScriptingBoolUnbox(mono_value_box(domain, mono_get_boolean_class(), &no)));
    // An Int32 box holding 1 must not unbox as true, so the unboxer has to check the class and not
    // just read a nonzero first byte.
    EXPECT_FALSE(ScriptingBoolUnbox(mono_value_box(domain, mono_get_int32_class(), &one)));
    // A string whose text is "true" is refused as well, because only the class decides.
    EXPECT_FALSE(ScriptingBoolUnbox(reinterpret_cast<MonoObject*>(ScriptingStringNew("true"))));
}

TEST(ScriptingApi, ArrayElementsAreStoredAndLoadedInPlace)
{
    MonoDomain* domain = mono_domain_get();
    // mono_array_new zero-fills the array, so index 1, which is never written, reads back as 0.
    MonoArray* numbers = mono_array_new(domain, mono_get_int32_class(), 3);
    mono_array_set(numbers, int32_t, 2, -7);
    EXPECT_EQ(-7, ScriptingArrayGet32(numbers, 2));
    EXPECT_EQ(0, ScriptingArrayGet32(numbers, 1));

    MonoArray* pointers = mono_array_new(domain, mono_get_intptr_class(), 2);
    // The pointer-sized store must keep every bit of a value wider than 32 bits and must leave
    // element 0 untouched.
    ScriptingArraySetElement(pointers, 1, intptr_t(0x123456789A));
    EXPECT_EQ(intptr_t(0x123456789A), mono_array_get(pointers, intptr_t, 1));
    EXPECT_EQ(0, mono_array_get(pointers, intptr_t, 0));

    // The object array is held only through a collector handle, so later reads ask the handle for
    // its target.
    uint32_t handle =
        ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(mono_array_new(domain, mono_get_object_class(), 2)));
    MonoObject* text = reinterpret_cast<MonoObject*>(ScriptingStringNew("kept"));
    // The target is read from the handle after the string is allocated, not held across that
    // allocation.
    ScriptingArraySetObject(reinterpret_cast<MonoArray*>(ScriptingGCHandleGetTarget(handle)), 1, text);
    MonoArray* objects = reinterpret_cast<MonoArray*>(ScriptingGCHandleGetTarget(handle));
    EXPECT_EQ("kept", ScriptingStringToCpp(mono_array_get(objects, MonoString*, 1)));
    // Slot 0 was never set and stays null.
    EXPECT_EQ(nullptr, mono_array_get(objects, MonoObject*, 0));
    // Freeing the handle lets the collector reclaim the array.
    ScriptingGCHandleFree(handle);
}

TEST(ScriptingApi, ClassesAndTypeObjectsRoundTrip)
{
    MonoImage* corlib = mono_get_corlib();
    MonoClass* text = mono_get_string_class();
    // These are lookups by namespace and name in the core library. The ASSERTs stop the test if
    // either class is absent, since every later call would get null.
    MonoClass* comparable = mono_class_from_name(corlib, "System", "IComparable");
    MonoClass* day = mono_class_from_name(corlib, "System", "DayOfWeek");
    ASSERT_NE(nullptr, comparable);
    ASSERT_NE(nullptr, day);
    EXPECT_STREQ("String", ScriptingClassGetName(text));
    EXPECT_STREQ("System", ScriptingClassGetNamespace(text));
    EXPECT_EQ(mono_get_object_class(), ScriptingClassGetParent(text));
    // The subclass check counts the class itself and interfaces it implements, such as
    // IComparable, and it only looks upward: Object is no subclass of String.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(text, text));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(text, comparable));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(text, mono_get_object_class()));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(mono_get_object_class(), text));
    // DayOfWeek is an enum, String is not.
    EXPECT_TRUE(ScriptingClassIsEnum(day));
    EXPECT_FALSE(ScriptingClassIsEnum(text));
    // Going from the class to its System.Type object and back must give the same class pointer,
    // and the MonoType path through ScriptingTypeGetClass must agree.
    MonoObject* type = ScriptingClassGetTypeObject(day);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(day, ScriptingClassFromTypeObject(type));
    EXPECT_EQ(day, ScriptingTypeGetClass(mono_class_get_type(day)));
}

TEST_F(MonoManagerTest, EngineObjectFieldsAndOwnMethods)
{
    // The engine assembly has to be loaded before ScriptingEngineClass can find classes such as
    // Object.
    LoadTestAssemblies();
    MonoClass* objectClass = ScriptingEngineClass("Object");
    ASSERT_NE(nullptr, objectClass);
    // The collector handle keeps the new object alive while its fields are written and read.
    uint32_t handle = ScriptingGCHandleNew(ScriptingObjectNew(objectClass));
    MonoObject* object = ScriptingGCHandleGetTarget(handle);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(objectClass, ScriptingObjectGetClass(object));
    // marker only supplies an address to store and compare; it is never dereferenced.
    int marker = 0;
    ScriptingObjectSetCachedPtr(object, &marker);
    // The instance ID and the cached pointer are separate fields, and writing one must leave the
    // other alone. This is checked in both directions.
    ScriptingObjectSetInstanceID(object, 4242);
    EXPECT_EQ(4242, ScriptingObjectGetInstanceID(object));
    EXPECT_EQ(&marker, ScriptingObjectGetCachedPtr(object)); // setting the ID kept the pointer
    ScriptingObjectSetCachedPtr(object, nullptr);
    EXPECT_EQ(4242, ScriptingObjectGetInstanceID(object));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(object));
    ScriptingGCHandleFree(handle);

    std::vector<ScriptingMethod*> methods;
    // The vector is filled with records for the methods that objectClass declares itself. Each
    // record must be non-null and belong to that class.
    ScriptingClassGetOwnMethods(objectClass, methods);
    // A set folds overloads that share a name, so count only tests whether a name is present.
    std::set<std::string> names;
    for (ScriptingMethod* method : methods)
    {
        ASSERT_NE(nullptr, method);
        EXPECT_EQ(objectClass, mono_method_get_class(method->method));
        names.insert(ScriptingMethodGetName(method));
    }
    EXPECT_EQ(1u, names.count("GetInstanceID"));
    EXPECT_EQ(1u, names.count("DontDestroyOnLoad"));
    EXPECT_EQ(0u, names.count("GetType")); // declared by System.Object, not by the class
    // With true as the second argument, an unknown name must still give null.
    EXPECT_EQ(nullptr, ScriptingEngineClass("NoSuchClass", true));
}
