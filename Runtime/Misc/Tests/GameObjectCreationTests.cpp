// Game-object creation for the script bindings: the default name, adds by class name and by managed type, and the
// logged failures.
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Misc/GameObjectCreation.h"
#include "Runtime/Testing/FakeScriptingHost.h"

namespace
{
class GameObjectCreationTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        RebuildComponentRequirementTables();
        fake->wrapOnDemand = true;
    }

    // The component a managed wrapper stands for.
    static Component* ComponentOf(ScriptingObjectPtr managed)
    {
        const int instanceID = FakeScriptingHost::Of(managed)->instanceID;
        return static_cast<Component*>(Object::LookupObjectByInstanceID(instanceID));
    }
    // A managed System.Type standing for the class.
    ScriptingObjectPtr TypeOf(FakeScriptingHost::Class* klass)
    {
        return FakeScriptingHost::Ptr(fake->AddManagedObject(klass));
    }

    ScopedFakeScriptingHost fake;
};
} // namespace

TEST_F(GameObjectCreationTest, NewGameObjectsHaveATransformAndADefaultName)
{
    GameObject* unnamed = CreateGameObjectWithTransform(nullptr);
    ASSERT_NE(nullptr, unnamed);
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    EXPECT_TRUE(unnamed->IsActive());
    ASSERT_EQ(1, unnamed->GetComponentCount());
    EXPECT_NE(nullptr, unnamed->QueryTransform());

    EXPECT_STREQ("Hero", CreateGameObjectWithTransform("Hero")->GetName());
    EXPECT_STREQ("", CreateGameObjectWithTransform("")->GetName());
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
}

TEST_F(GameObjectCreationTest, AddByNameAnswersWithTheManagedObjectOrLogsWhy)
{
    GameObject* go = CreateGameObjectWithTransform("Box");
    ScriptingObjectPtr added = AddComponentToGameObjectByName(*go, "RecordingComponent");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(go->QueryComponentExactClass(ClassID(RecordingComponent)), ComponentOf(added));

    EXPECT_EQ(nullptr, AddComponentToGameObjectByName(*go, "NoSuchComponent"));
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ(1, ConsoleCapture::Count("Can't add component because class 'NoSuchComponent' doesn't exist!"));
    EXPECT_EQ(kConsoleLog, ConsoleCapture::Messages()[0].consoleType);
    EXPECT_EQ(2, go->GetComponentCount());
}

TEST_F(GameObjectCreationTest, AddByTypeUsesTheEngineClassOrTheScriptOfTheClass)
{
    GameObject* go = CreateGameObjectWithTransform("Actor");

    // An engine type: the engine class of the same name.
    ScriptingObjectPtr engine =
        AddComponentToGameObjectByType(*go, TypeOf(fake->CommonClass(ClassID(RecordingComponent))), false);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(ClassID(RecordingComponent), ComponentOf(engine)->GetClassID());

    // A script type: its registered script, unless a new one is asked for.
    FakeScriptingHost::Class* mover = fake->AddClass("Mover", fake->behaviourClass);
    MonoScript* registered = FakeScriptingHost::Ptr(fake->AddScript("Mover", mover));
    ScriptingObjectPtr script = AddComponentToGameObjectByType(*go, TypeOf(mover), false);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(registered, fake->GetBehaviourScript(*ComponentOf(script)));
    ScriptingObjectPtr fresh = AddComponentToGameObjectByType(*go, TypeOf(mover), true);
    ASSERT_NE(nullptr, fresh);
    MonoScript* freshScript = fake->GetBehaviourScript(*ComponentOf(fresh));
    EXPECT_NE(registered, freshScript);
    EXPECT_EQ(FakeScriptingHost::Ptr(mover), fake->GetScriptClass(freshScript));

    // A script class without a script gets one made.
    FakeScriptingHost::Class* spinner = fake->AddClass("Spinner", fake->behaviourClass);
    ScriptingObjectPtr made = AddComponentToGameObjectByType(*go, TypeOf(spinner), false);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(FakeScriptingHost::Ptr(spinner), fake->GetBehaviourScriptClass(*ComponentOf(made)));
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
}

TEST_F(GameObjectCreationTest, AddByTypeFailuresAreLogged)
{
    GameObject* go = CreateGameObjectWithTransform("Actor");
    const int countBefore = go->GetComponentCount();

    // No type: nothing to add, nothing said.
    EXPECT_EQ(nullptr, AddComponentToGameObjectByType(*go, nullptr, false));
    EXPECT_TRUE(ConsoleCapture::Messages().empty());

    // A managed class that is neither a script nor an engine class.
    FakeScriptingHost::Class* plain = fake->AddClass("Inventory", fake->objectClass, "Game");
    EXPECT_EQ(nullptr, AddComponentToGameObjectByType(*go, TypeOf(plain), false));
    EXPECT_EQ(1, ConsoleCapture::Count("Can't add component because class 'Inventory' doesn't exist!"));

    // The add itself refuses: one Transform per game object.
    ConsoleCapture::Clear();
    EXPECT_EQ(nullptr, AddComponentToGameObjectByType(*go, TypeOf(fake->CommonClass(ClassID(Transform))), false));
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ(kConsoleLog, ConsoleCapture::Messages()[0].consoleType);
    EXPECT_NE(std::string::npos, ConsoleCapture::First().find("Transform"));
    EXPECT_EQ(countBefore, go->GetComponentCount());
}
