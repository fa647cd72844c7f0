// The engine's internal calls: every call the engine assembly declares is registered exactly once or awaits its
// unit; an awaiting call fails in the script; structures, strings and arrays cross; managed references resolve to
// engine objects of the expected class only, and a dead receiver raises an empty NullReferenceException.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <fstream>
#include <map>
#include <sstream>

#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Export/EngineBindings.h"
#include "Runtime/Mono/ScriptingCalls.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// "Namespace.Class::method" of every method of the image marked as an internal call.
std::vector<std::string> DeclaredInternalCalls(MonoImage* image)
{
    // Walks every TypeDef row of the image and every method of each class, and collects the
    // methods whose implementation flags carry the internal-call bit.
    std::vector<std::string> names;
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Rows are 1-based. Starting at 2 skips <Module>, and the loop includes the last row.
    for (int row = 2; row <= types; ++row) // row 1 is the module's <Module> type
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        void* iterator = nullptr;
        // A class that fails to load gives null, and its methods are skipped. The iterator starts
        // at null, and mono_class_get_methods returns null when no methods remain.
        while (MonoMethod* method = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
        {
            uint32_t implementation = 0;
            // The returned attribute flags are ignored; only the implementation flags written
            // through the pointer are tested.
            mono_method_get_flags(method, &implementation);
            if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0)
                names.push_back(std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                                "::" + mono_method_get_name(method));
        }
    }
    return names;
}

// The awaiting list: name, then the unit that will register it.
std::map<std::string, std::string> AwaitingCalls()
{
    std::map<std::string, std::string> calls;
    // If the file named by CORVANE_AWAITING_CALLS cannot be opened, getline fails at once and the
    // map stays empty, which the test's ASSERT catches.
    std::ifstream file(CORVANE_AWAITING_CALLS);
    std::string line;
    while (std::getline(file, line))
    {
        // Blank lines and lines that start with # are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, unit;
        // The first two whitespace-separated words are the name and the unit. Extra words are
        // ignored, a missing unit is left empty, and a repeated name keeps its last unit.
        fields >> name >> unit;
        calls[name] = unit;
    }
    return calls;
}

// Before each test the fixture loads the test assemblies and clears the captured console output,
// so message counts start at zero.
class ScriptingBindings : public MonoManagerTest
{
  protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        LoadTestAssemblies();
        ConsoleCapture::Clear();
    }
    // The receiver passed is null, so name must be a static method of CorvaneHostTests.Calls that
    // takes count parameters. Its result is read as a string.
    std::string CallString(const char* name, void** arguments, int count)
    {
        MonoClass* klass = GetMonoManager().FindClass("CorvaneHostTests", "Calls");
        MonoObject* result =
            InvokeMethodLoggingException(mono_class_get_method_from_name(klass, name, count), nullptr, arguments);
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
    }
};
} // namespace

TEST_F(ScriptingBindings, EveryDeclaredInternalCallIsRegisteredOnceOrAwaitingItsUnit)
{
    // The declared calls are taken from assembly image 0.
    const std::vector<std::string> declared = DeclaredInternalCalls(GetMonoManager().GetAssemblyImage(0));
    ASSERT_FALSE(declared.empty());
    std::map<std::string, int> registered;
    // Counting by name lets a name registered twice be caught.
    for (int i = 0; i < GetEngineBindingCount(); ++i)
        ++registered[GetEngineBindingNames()[i]];
    const std::map<std::string, std::string> awaiting = AwaitingCalls();
    ASSERT_FALSE(awaiting.empty());

    for (const std::string& name : declared)
    {
        const int times = registered.count(name) ? registered[name] : 0;
        // Exactly one of two things must hold: the call is registered once, or it is listed as
        // awaiting. Both, neither, or more than one registration fails, and the message gives the
        // count.
        EXPECT_TRUE((times == 1) != (awaiting.count(name) == 1))
            << name << ": registered " << times << " times, " << (awaiting.count(name) ? "" : "not ") << "awaiting";
    }
    // In the other direction, no registered name may appear twice or be missing from the
    // declarations.
    for (const auto& [name, times] : registered)
    {
        EXPECT_EQ(1, times) << name;
        EXPECT_NE(declared.end(), std::find(declared.begin(), declared.end(), name)) << name << " is not declared";
    }
    // Every awaiting entry must name a declared call and must give a unit.
    for (const auto& [name, unit] : awaiting)
    {
        EXPECT_NE(declared.end(), std::find(declared.begin(), declared.end(), name)) << name << " is not declared";
        EXPECT_FALSE(unit.empty()) << name;
    }
}

TEST_F(ScriptingBindings, AnAwaitingCallRaisesTheMissingMethodExceptionInTheScript)
{
    // The expected result is the type name of the exception the script caught itself.
    EXPECT_EQ("System.MissingMethodException", CallString("CatchAwaiting", nullptr, 0));
    ConsoleCapture::Clear();
    // When the script does not catch it, the exception is logged exactly once, with the script
    // file and a line.
    CallString("CallAwaiting", nullptr, 0);
    EXPECT_EQ(1, ConsoleCapture::Count("MissingMethodException")) << ConsoleCapture::Joined();
    EXPECT_NE(std::string::npos, ConsoleCapture::Joined().find("HostTests.cs Line: ")) << ConsoleCapture::Joined();
}

TEST_F(ScriptingBindings, StructuresByReferenceStringsBothWaysAndArraysInPlace)
{
    // The one returned string joins several results with '|', and all of them must match.
    EXPECT_EQ("2 4 6|text!|!|2 4 6", CallString("Conventions", nullptr, 0));
}

TEST_F(ScriptingBindings, AnObjectIsReturnedAsOneBoundWrapperAndADeadReceiverRaisesAnEmptyNullReference)
{
    // The asset is created from code and has no wrapper until one is asked for.
    PersistTestAsset* asset = NewObjectFromCode<PersistTestAsset>();
    asset->SetName("Hand");
    const int instanceID = asset->GetInstanceID();
    // The first request creates and binds the wrapper. Later requests, through Scripting or
    // through the host, must return that same wrapper.
    MonoObject* wrapper = Scripting::ManagedObjectFor(asset);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(wrapper, Scripting::ManagedObjectFor(asset));
    EXPECT_EQ(wrapper, GetScriptingHost().ManagedObjectFor(asset));
    // The wrapper holds the asset's instance ID and native pointer, and the asset keeps a nonzero
    // collector handle to the wrapper.
    EXPECT_EQ(instanceID, ReadScriptingObjectInstanceID(wrapper));
    EXPECT_EQ(asset, ReadScriptingObjectCachedPtr(wrapper));
    EXPECT_NE(0u, asset->GetGCHandle());
    EXPECT_EQ(nullptr, Scripting::ManagedObjectFor(nullptr));

    void* one[] = {wrapper};
    EXPECT_EQ("Hand", CallString("NameOf", one, 1));
    // Rename's result shows the new name with the full class name, and the native name changes as
    // well.
    void* two[] = {wrapper, ScriptingStringNew("Foot")};
    EXPECT_EQ("Foot (CorvaneEngine.PersistTestAsset)", CallString("Rename", two, 2));
    EXPECT_STREQ("Foot", asset->GetName());

    // Binding again keeps the first wrapper.
    MonoObject* other = mono_object_new(mono_domain_get(), GetScriptingObjectLayout().objectClass);
    // BindManagedObject returns the wrapper that is already bound, not the new one passed in.
    EXPECT_EQ(wrapper, Scripting::BindManagedObject(other, *asset));

    // Destroying the asset clears the wrapper's pointer but keeps its ID. A script call through
    // the wrapper then raises NullReferenceException with nothing after the colon, and it does so
    // again on the second call.
    DestroySingleObject(asset);
    EXPECT_EQ(nullptr, ReadScriptingObjectCachedPtr(wrapper));
    EXPECT_EQ(instanceID, ReadScriptingObjectInstanceID(wrapper));
    EXPECT_EQ("System.NullReferenceException:", CallString("NameOf", one, 1));
    EXPECT_EQ("System.NullReferenceException:", CallString("NameOf", one, 1));
    MonoClass* objectClass = GetScriptingObjectLayout().objectClass;
    MonoMethod* toString = mono_class_get_method_from_name(objectClass, "ToString", 0);
    // ToString on the dead wrapper answers "null" instead of throwing.
    EXPECT_EQ("null", ScriptingStringToCpp(
                          reinterpret_cast<MonoString*>(InvokeMethodLoggingException(toString, wrapper, nullptr))));
}

TEST_F(ScriptingBindings, AnotherClassesObjectResolvesToNullBoundOrNot)
{
    MonoManager& manager = GetMonoManager();
    // MonoManager is itself an engine object and gets a wrapper. Conversion succeeds for its own
    // class and for Object, and gives null for an unrelated class.
    MonoObject* bound = Scripting::ManagedObjectFor(&manager);
    ASSERT_NE(nullptr, bound);
    EXPECT_EQ(&manager, ScriptingObjectToObject<Object>(bound));
    EXPECT_EQ(&manager, ScriptingObjectToObject<MonoManager>(bound));
    EXPECT_EQ(nullptr, ScriptingObjectToObject<PersistTestAsset>(bound));

    // A wrapper that has only the ID written and no pointer still resolves through the ID, with
    // the same class check.
    MonoObject* unbound = mono_object_new(mono_domain_get(), GetScriptingObjectLayout().objectClass);
    WriteScriptingObjectFields(unbound, manager.GetInstanceID(), nullptr);
    EXPECT_EQ(&manager, ScriptingObjectToObject<MonoManager>(unbound));
    EXPECT_EQ(nullptr, ScriptingObjectToObject<PersistTestAsset>(unbound));

    // Neither null nor an object that is no engine-object wrapper resolves.
    EXPECT_EQ(nullptr, ScriptingObjectToObject<Object>(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectToObject<Object>(reinterpret_cast<MonoObject*>(ScriptingStringNew("x"))));
    // None of these refusals logs anything.
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(ScriptingBindings, ABoundWrapperStaysPutThroughCollectionsAndUnbindingReleasesIt)
{
    PersistTestAsset* asset = NewObjectFromCode<PersistTestAsset>();
    asset->SetName("Stone");
    MonoObject* wrapper = Scripting::ManagedObjectFor(asset);
    ASSERT_NE(nullptr, wrapper);
    const uint32_t handle = asset->GetGCHandle();
    // Garbage in between, so that a wrapper the collector could move would move.
    for (int i = 0; i < 3; ++i)
    {
        // Three rounds of 1000 strings each, with a collection after every round.
        for (int j = 0; j < 1000; ++j)
            ScriptingStringNew("garbage");
        GetScriptingHost().CollectGarbage();
    }
    // The handle still points at the same address and the wrapper still carries the pointer, so
    // the wrapper was neither freed nor moved.
    EXPECT_EQ(wrapper, mono_gchandle_get_target(handle));
    EXPECT_EQ(wrapper, Scripting::ManagedObjectFor(asset));
    EXPECT_EQ(asset, ReadScriptingObjectCachedPtr(wrapper));
    void* one[] = {wrapper};
    EXPECT_EQ("Stone", CallString("NameOf", one, 1));

    // Unbound (as a reload does) and bound again: a new wrapper and handle; the old wrapper still finds the object
    // by its instance ID.
    asset->SetCachedScriptingObject(nullptr);
    // A second unbind of an already unbound asset must leave the state the first one left: handle
    // 0 and the wrapper's pointer cleared.
    asset->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(0u, asset->GetGCHandle());
    EXPECT_EQ(nullptr, ReadScriptingObjectCachedPtr(wrapper));
    // Asking again after unbinding makes a new wrapper.
    MonoObject* again = Scripting::ManagedObjectFor(asset);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(wrapper, again);
    // The old wrapper's pointer is cleared, yet its ID still leads to the asset, and a script call
    // on it still works after a collection.
    EXPECT_EQ(asset, ScriptingObjectToObject<PersistTestAsset>(wrapper));
    GetScriptingHost().CollectGarbage();
    EXPECT_EQ("Stone", CallString("NameOf", one, 1));
    // After the asset is destroyed, neither wrapper resolves.
    DestroySingleObject(asset);
    EXPECT_EQ(nullptr, ScriptingObjectToObject<PersistTestAsset>(wrapper));
    EXPECT_EQ(nullptr, ScriptingObjectToObject<PersistTestAsset>(again));
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}
