// Permission requests: granted permissions answer at once, a pending request and its operation, the waiting
// coroutine, the already-pending refusal, and the dialog object's life.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Testing/FakeScriptingHost.h"

namespace
{
// A permission bit this system does not grant from the start, so that a request for it waits.
const int kUngrantedMode = 0x4;

// Fixture on top of SceneTest that keeps one game object to own coroutine callbacks, a count of
// resumptions and an optional hook run on each resumption.
class UserAuthorizationTest : public SceneTest
{
  protected:
    // The base scene setup runs first, then the component requirement tables are rebuilt, and only
    // then is the waiter object made.
    void SetUp() override
    {
        SceneTest::SetUp();
        RebuildComponentRequirementTables();
        // The waiter is the owner object handed to SetCoroutineCallback, and
        // DialogDestroyedWhileMadeGivesNone counts on it being the only game object left in the
        // scene.
        waiter = MakeGameObject("Waiter");
    }

    // Puts a waiting coroutine on the operation that counts its resumptions and runs `onResume` when resumed.
    void Wait(AsyncOperation& operation)
    {
        // The lambda captures nothing, so it can be passed as a plain callback; the fixture
        // reaches it through the user data argument, which is `this`.
        operation.SetCoroutineCallback(
            [](Object*, void* userData)
            {
                // Casts the user data back to the fixture, which is valid because `this` is what
                // is passed as user data below.
                UserAuthorizationTest* self = static_cast<UserAuthorizationTest*>(userData);
                ++self->resumed;
                // The hook is empty unless a test sets it; WaiterMayMakeTheNextRequest uses it to
                // make a request from inside the resumption.
                if (self->onResume)
                    self->onResume();
            },
            waiter, this, nullptr);
    }

    GameObject* waiter = nullptr;
    // Expected to be 1 after a reply resumes the waiter, and 0 when the manager is destroyed
    // instead.
    int resumed = 0;
    std::function<void()> onResume;
};
} // namespace

TEST_F(UserAuthorizationTest, GrantedPermissionsAnswerAtOnce)
{
    // The process-wide manager also starts with 0x3, the webcam and microphone bits, granted.
    EXPECT_TRUE(GetUserAuthorizationManager().HasUserAuthorization(0x3));
    UserAuthorizationManager manager;
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam | kUserAuthorizationMicrophone));
    // 0x3 | 0x4 is 0x7, and 0x3 & 0x7 gives 0x3, which is not 0x7, so the request is not fully
    // granted.
    EXPECT_FALSE(manager.HasUserAuthorization(0x3 | kUngrantedMode));

    // Both bits are already granted, so the manager hands back a finished operation and records
    // nothing as pending.
    AsyncOperation* camera = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->IsDone());
    EXPECT_EQ(0.0f, camera->GetProgress());
    // The caller holds the only reference, because the manager keeps no reference to an answer it
    // gives at once.
    EXPECT_EQ(1, camera->GetRetainCount());
    EXPECT_EQ(0, manager.GetUserAuthorizationRequestMode());
    camera->Release();

    // Nothing is pending, so a second request is not refused.
    AsyncOperation* both = manager.RequestUserAuthorization(0x3);
    EXPECT_TRUE(both->IsDone());
    both->Release();
    // Answering an already granted request logs nothing.
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
}

TEST_F(UserAuthorizationTest, PendingRequestFinishesWithTheReply)
{
    UserAuthorizationManager manager;
    // 0x4 | 0x1 is 0x5, and 0x3 & 0x5 gives 0x1, which is not 0x5, so this request waits.
    AsyncOperation* request = manager.RequestUserAuthorization(kUngrantedMode | kUserAuthorizationWebCam);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(0.0f, request->GetProgress());
    EXPECT_EQ(2, request->GetRetainCount()); // the caller's and the manager's
    EXPECT_EQ(kUngrantedMode | kUserAuthorizationWebCam, manager.GetUserAuthorizationRequestMode());
    Wait(*request);

    // A second request while one is pending is logged and answered with a finished operation.
    AsyncOperation* second = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    EXPECT_TRUE(second->IsDone());
    EXPECT_NE(request, second);
    second->Release();
    // Exactly one message is logged, and it is of the error type.
    ASSERT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ(1, ConsoleCapture::Count("A RequestUserAuthorization is already pending."));
    EXPECT_EQ(kConsoleError, ConsoleCapture::Messages()[0].consoleType);
    // Refusing the second request leaves the first one still pending.
    EXPECT_FALSE(request->IsDone());

    // The granted modes become 0x3 | 0x5 = 0x7, which is why 0x7 is checked below.
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(1, resumed);
    // The manager has dropped its reference, so only the caller's remains.
    EXPECT_EQ(1, request->GetRetainCount());
    EXPECT_EQ(0, manager.GetUserAuthorizationRequestMode());
    EXPECT_TRUE(manager.HasUserAuthorization(kUngrantedMode | 0x3));

    // A finished request's operation stays finished while a later request is pending.
    UserAuthorizationManager refusing;
    // A separate manager, so that its pending request is independent of `manager`.
    AsyncOperation* later = refusing.RequestUserAuthorization(kUngrantedMode);
    // `manager` now grants 0x7, and 0x7 & 0x8 is 0, so this request is left pending.
    AsyncOperation* again = manager.RequestUserAuthorization(0x8);
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(again->IsDone());
    refusing.ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(later->IsDone());
    // A refusal adds nothing to the granted modes.
    EXPECT_FALSE(refusing.HasUserAuthorization(kUngrantedMode));
    request->Release();
    later->Release();
    // `again` is still pending here; the destructor of `manager` finishes it and drops the
    // manager's reference.
    again->Release();
}

TEST_F(UserAuthorizationTest, WaiterMayMakeTheNextRequest)
{
    UserAuthorizationManager manager;
    AsyncOperation* first = manager.RequestUserAuthorization(kUngrantedMode);
    Wait(*first);
    AsyncOperation* next = nullptr;
    // Runs inside the reply's resumption; by then the reply has already cleared the requested
    // modes and detached the operation, so this request is not refused.
    onResume = [&]() { next = manager.RequestUserAuthorization(0x8); };
    manager.ReplyToUserAuthorizationRequest(false);
    ASSERT_NE(nullptr, next);
    EXPECT_FALSE(next->IsDone());
    EXPECT_EQ(0x8, manager.GetUserAuthorizationRequestMode());
    // No "already pending" error was logged.
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
    first->Release();
    next->Release();
}

TEST_F(UserAuthorizationTest, DialogExistsWhileARequestIsPending)
{
    // Fake scripting host for the test's scope. The class and script named UserAuthorizationDialog
    // are what the manager's game object creation attaches.
    ScopedFakeScriptingHost fake;
    FakeScriptingHost::Class* dialogClass = fake->AddClass("UserAuthorizationDialog", fake->behaviourClass);
    FakeScriptingHost::Script* dialogScript = fake->AddScript("UserAuthorizationDialog", dialogClass);
    UserAuthorizationManager manager;
    // Nothing is pending, so there is no dialog and none is made.
    EXPECT_EQ(nullptr, manager.GetAuthorizationDialog());

    AsyncOperation* request = manager.RequestUserAuthorization(kUngrantedMode);
    Component* dialog = manager.GetAuthorizationDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(ClassID(MonoBehaviour), dialog->GetClassID());
    EXPECT_EQ(FakeScriptingHost::Ptr(dialogScript), fake->GetBehaviourScript(*dialog));
    GameObject& dialogObject = dialog->GetGameObject();
    EXPECT_STREQ("", dialogObject.GetName());
    EXPECT_EQ(1, dialogObject.GetHideFlags());
    EXPECT_EQ(1, dialog->GetHideFlags());
    // The object holds a Transform at index 0 plus the dialog's script component.
    ASSERT_EQ(2, dialogObject.GetComponentCount());
    EXPECT_EQ(ClassID(Transform), dialogObject.GetComponentClassIDAtIndex(0));
    // A second call finds the same object through its stored instance ID instead of making another
    // one.
    EXPECT_EQ(dialog, manager.GetAuthorizationDialog());

    // Removed by someone else: made again.
    const int firstDialogID = dialogObject.GetInstanceID();
    // Destroyed from outside the manager; the stored ID no longer looks up, so the next call
    // builds a new object with a new ID.
    DestroyObjectImmediate(&dialogObject);
    Component* remade = manager.GetAuthorizationDialog();
    ASSERT_NE(nullptr, remade);
    const int dialogID = remade->GetGameObject().GetInstanceID();
    EXPECT_NE(firstDialogID, dialogID);

    // The reply clears the requested modes, but the dialog object is only destroyed by the
    // following GetAuthorizationDialog call.
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(nullptr, manager.GetAuthorizationDialog());
    EXPECT_EQ(nullptr, Object::LookupObjectByInstanceID(dialogID));
    EXPECT_TRUE(ConsoleCapture::Messages().empty()) << ConsoleCapture::Joined();
    request->Release();
}

// A dialog script that destroys its game object while it is made leaves no dialog, and nothing to crash on.
TEST_F(UserAuthorizationTest, DialogDestroyedWhileMadeGivesNone)
{
    ScopedFakeScriptingHost fake;
    fake->AddScript("UserAuthorizationDialog", fake->AddClass("UserAuthorizationDialog", fake->behaviourClass));
    // Destroys the dialog object while its script is being set, so creating the game object yields
    // null.
    fake->onSetScript = [](Component& behaviour, void*) { DestroyObjectImmediate(&behaviour.GetGameObject()); };
    UserAuthorizationManager manager;
    AsyncOperation* request = manager.RequestUserAuthorization(kUngrantedMode);
    EXPECT_EQ(nullptr, manager.GetAuthorizationDialog());
    // A second call tries again and also gets null, which shows that no stale instance ID was
    // kept.
    EXPECT_EQ(nullptr, manager.GetAuthorizationDialog());
    // Only the fixture's waiter is left.
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfDerivedClass(ClassID(GameObject), &gameObjects, false);
    EXPECT_EQ(1u, gameObjects.size());
    manager.ReplyToUserAuthorizationRequest(false);
    request->Release();
}

TEST_F(UserAuthorizationTest, ManagerGoneWithARequestPendingFinishesIt)
{
    AsyncOperation* request = nullptr;
    {
        UserAuthorizationManager manager;
        request = manager.RequestUserAuthorization(kUngrantedMode);
        Wait(*request);
    }
    // The destructor marks the operation answered, drops the coroutine callback without calling
    // it, and releases its own reference.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(0, resumed);
    EXPECT_FALSE(request->HasCoroutineCallback());
    EXPECT_EQ(1, request->GetRetainCount());
    request->Release();
}
