// Destruction after a delay: refused immediate destruction inside a callback done through the delayed path, the
// stages and game time at which it runs, and objects that are gone before it is due.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GameCode/DelayedDestruction.h"
#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Transform.h"

namespace
{
typedef std::vector<std::string> Log;

class DelayedDestructionTest : public RunningFramesTest
{
protected:
    void TearDown() override
    {
        SetDisableImmediateDestruction(false);
        GameCodeTest::TearDown();
    }

    static bool Alive(int instanceID) { return Object::LookupObjectByInstanceID(instanceID) != nullptr; }
};
} // namespace

// A contact callback inside the fixed step may not destroy at once; the delayed request made there runs in the
// fixed-step stage right after the callback, before the frame's Update.
TEST_F(DelayedDestructionTest, RefusedInsideACallbackThenDoneThroughTheDelayedPath)
{
    RecordingBehaviour* victim = AddBehaviour(*target, "victim");
    ASSERT_TRUE(victim->IsDerivedFrom(ClassID(Component)));
    const int victimID = victim->GetInstanceID();
    RecordingBehaviour* contact = AddBehaviour(*MakeGameObject("other"), "contact", 0, false, true);
    contact->onFixedUpdate = [victim](RecordingBehaviour& self)
    {
        SetDisableImmediateDestruction(true);
        DestroyObjectImmediate(victim);
        DestroyObjectDelayed(victim, 0.0f);
        SetDisableImmediateDestruction(false);
        self.onFixedUpdate = nullptr;
    };

    PlayerFrame(0.02);
    EXPECT_EQ(1, ConsoleCapture::Count("Destroying components immediately is not permitted during physics "
                                       "trigger/contact, animation event callbacks or OnValidate. You must use "
                                       "Destroy instead."))
        << ConsoleCapture::Joined();
    EXPECT_EQ(1u, ConsoleCapture::Size());
    EXPECT_EQ((Log{"stage 4", "contact.FixedUpdate", "stage 1", "stage 2", "stage 2", "stage 32"}), TakeLog());
    EXPECT_FALSE(Alive(victimID));
    EXPECT_EQ(1, target->GetComponentCount());
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedDestructionTest, RunsOnceTheDelayHasPassedInGameTime)
{
    RecordingBehaviour* victim = AddBehaviour(*target, "victim");
    const int victimID = victim->GetInstanceID();
    DestroyObjectDelayed(victim, 0.5f);
    ASSERT_EQ(1u, calls->GetCallCount());
    // The start-of-frame stage is not one of the destruction's stages.
    calls->Update(DelayedCallManager::kRunStartupFrame | DelayedCallManager::kEndOfFrame);
    EXPECT_TRUE(Alive(victimID));

    PlayerFrame(0.3);
    EXPECT_TRUE(Alive(victimID));
    const Log log = TakeLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "victim.Update"));
    PlayerFrame(0.3);
    EXPECT_FALSE(Alive(victimID));
    EXPECT_EQ(1, target->GetComponentCount());
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}

TEST_F(DelayedDestructionTest, GameObjectGoesWithItsHierarchy)
{
    Transform* child = MakeGameObject("child")->QueryTransform();
    child->SetParent(target->QueryTransform());
    const int childID = child->GetGameObject().GetInstanceID();
    const int targetID = target->GetInstanceID();
    DestroyObjectDelayed(target, 0.0f);
    PlayerFrame(0.02);
    EXPECT_FALSE(Alive(targetID));
    EXPECT_FALSE(Alive(childID));
}

TEST_F(DelayedDestructionTest, ObjectGoneBeforeTheDelayEndsIsLeftAlone)
{
    RecordingBehaviour* victim = AddBehaviour(*target, "victim");
    DestroyObjectDelayed(victim, 0.1f);
    DestroyObjectDelayed(target, 0.1f);
    DestroyObjectImmediate(target);
    PlayerFrame(0.2);
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();

    // Null schedules nothing.
    DestroyObjectDelayed(nullptr, 0.0f);
    EXPECT_EQ(0u, calls->GetCallCount());
}

TEST_F(DelayedDestructionTest, DueRefusalIsReportedLikeAnImmediateOne)
{
    // The Transform may not go on its own: the delayed call reports why, as an immediate destroy would.
    DestroyObjectDelayed(target->QueryTransform(), 0.0f);
    PlayerFrame(0.02);
    EXPECT_EQ(1, ConsoleCapture::Count("Can't destroy Transform component of 'target'.")) << ConsoleCapture::Joined();
    EXPECT_NE(nullptr, target->QueryTransform());
}

TEST_F(DelayedDestructionTest, WithoutADelayedCallManagerNothingIsScheduled)
{
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroyObjectDelayed(target, 0.0f);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    EXPECT_EQ(1, ConsoleCapture::Count("there is no delayed call manager")) << ConsoleCapture::Joined();
    EXPECT_EQ(0u, calls->GetCallCount());
    EXPECT_TRUE(Alive(target->GetInstanceID()));
}
