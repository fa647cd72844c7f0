// Behaviours and the behaviour managers: pass order by execution order and by addition, what enabling, disabling,
// creating and destroying behaviours from inside a pass does, the enabled switch against the game object's active
// state, and the serialized form. Recording tests run frames in the player loop's order and compare the run log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GameCode/Tests/GameCodeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
typedef std::vector<std::string> Log;

class BehaviourTest : public GameCodeTest
{
protected:
    void SetUp() override
    {
        GameCodeTest::SetUp();
        go = MakeGameObject("go");
    }

    // Runs one pass of the Update manager and gives back what ran.
    Log UpdatePass()
    {
        TakeLog();
        GetBehaviourManager().Update();
        return TakeLog();
    }

    GameObject* go = nullptr;
};
} // namespace

TEST_F(BehaviourTest, UpdateRunsInExecutionOrderWhateverTheCreationOrder)
{
    AddBehaviour(*go, "late", 10);
    AddBehaviour(*go, "default", 0);
    AddBehaviour(*go, "early", -5);
    AddBehaviour(*go, "default2", 0);
    EXPECT_EQ((Log{"early.Update", "default.Update", "default2.Update", "late.Update"}), UpdatePass());
    EXPECT_EQ((Log{"early.Update", "default.Update", "default2.Update", "late.Update"}), UpdatePass());
}

// A frame through the loop: fixed steps first (built-in physics behaviours at order -1 ahead of scripts), then
// Update, then LateUpdate; the late UpdateManager runs empty.
TEST_F(BehaviourTest, EachManagerCallsItsOperationAtItsPointOfTheFrame)
{
    AddBehaviour(*go, "script", 0, true, true, true);
    AddBehaviour(*go, "constantForce", -1, false, true, false);
    StartUp();
    TakeLog();
    PlayerFrame(0.02);
    EXPECT_EQ((Log{"stage 4", "constantForce.FixedUpdate", "script.FixedUpdate", "stage 1", "script.Update",
                   "stage 2", "script.LateUpdate", "stage 2", "stage 32"}),
              TakeLog());
    EXPECT_EQ(0u, GetUpdateManager().GetBehaviourCount());
}

TEST_F(BehaviourTest, DisablingDuringAPassSkipsTheBehaviourUntilTheNextPass)
{
    RecordingBehaviour* b = nullptr;
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    b = AddBehaviour(*go, "b");
    AddBehaviour(*go, "c");
    a->onUpdate = [&](RecordingBehaviour&) {
        b->SetEnabled(false);
        b->SetEnabled(true); // enabled again in the same frame: still not this pass
        a->onUpdate = nullptr;
    };
    EXPECT_EQ((Log{"a.Update", "c.Update"}), UpdatePass());
    // Re-enabled, b went to the end of its order.
    EXPECT_EQ((Log{"a.Update", "c.Update", "b.Update"}), UpdatePass());
}

TEST_F(BehaviourTest, BehavioursCreatedDuringAPassFirstRunInTheNextPass)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    a->onUpdate = [&](RecordingBehaviour&) {
        a->onUpdate = nullptr;
        AddBehaviour(*go, "sameOrder", 0);
        // A new, later order is visited by this pass, but its behaviour waits in the pending list.
        AddBehaviour(*go, "newOrder", 50);
        AddBehaviour(*MakeGameObject("other"), "otherObject", -20);
    };
    EXPECT_EQ((Log{"a.Update"}), UpdatePass());
    EXPECT_EQ((Log{"otherObject.Update", "a.Update", "sameOrder.Update", "newOrder.Update"}), UpdatePass());
}

TEST_F(BehaviourTest, BehavioursDestroyedDuringAPassAreNotCalled)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    RecordingBehaviour* self = AddBehaviour(*go, "self");
    RecordingBehaviour* victim = AddBehaviour(*go, "victim");
    GameObject* otherGO = MakeGameObject("other");
    AddBehaviour(*otherGO, "deactivated");
    AddBehaviour(*go, "last");
    a->onUpdate = [&](RecordingBehaviour&) {
        a->onUpdate = nullptr;
        DestroySingleObject(victim);
        otherGO->Deactivate(kDeactivateNormal);
        otherGO->SetActiveFlagInternal(false);
    };
    self->onUpdate = [](RecordingBehaviour& me) { DestroySingleObject(&me); };
    EXPECT_EQ((Log{"a.Update", "self.Update", "last.Update"}), UpdatePass());
    EXPECT_EQ((Log{"a.Update", "last.Update"}), UpdatePass());
}

TEST_F(BehaviourTest, BehaviourThatDisablesItselfLeavesTheList)
{
    AddBehaviour(*go, "a");
    RecordingBehaviour* quitter = AddBehaviour(*go, "quitter");
    AddBehaviour(*go, "b");
    quitter->onUpdate = [](RecordingBehaviour& me) { me.SetEnabled(false); };
    EXPECT_EQ((Log{"a.Update", "quitter.Update", "b.Update"}), UpdatePass());
    EXPECT_EQ((Log{"a.Update", "b.Update"}), UpdatePass());
    EXPECT_EQ(2u, GetBehaviourManager().GetBehaviourCount());
}

TEST_F(BehaviourTest, EnabledSwitchAgainstTheGameObjectsActiveState)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    AddBehaviour(*go, "b");
    EXPECT_TRUE(a->IsAddedToManager());
    EXPECT_EQ(1, a->addCount);

    // The current value does nothing at all, not even re-registration.
    a->SetEnabled(true);
    EXPECT_EQ(1, a->addCount);
    EXPECT_EQ((Log{"a.Update", "b.Update"}), UpdatePass());

    // Disable and enable again: to the end of its order.
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_EQ(1, a->removeCount);
    a->SetEnabled(true);
    EXPECT_EQ((Log{"b.Update", "a.Update"}), UpdatePass());

    // With the game object inactive, disabling changes only the switch; activating later does not add it.
    go->Deactivate(kDeactivateNormal);
    go->SetActiveFlagInternal(false);
    EXPECT_FALSE(a->IsAddedToManager());
    const int removals = a->removeCount;
    a->SetEnabled(false);
    EXPECT_FALSE(a->GetEnabled());
    EXPECT_EQ(removals, a->removeCount);
    go->Activate();
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_EQ((Log{"b.Update"}), UpdatePass());
    a->SetEnabled(true);
    EXPECT_EQ((Log{"b.Update", "a.Update"}), UpdatePass());

    // A behaviour without a game object counts as inactive.
    RecordingBehaviour* loose = NewObjectFromCode<RecordingBehaviour>();
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_FALSE(loose->IsAddedToManager());
    EXPECT_EQ(0, loose->addCount);
}

TEST_F(BehaviourTest, RepeatedStateUpdatesDoNothing)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    a->SetEnabled(false);
    a->UpdateEnabledState(false);
    a->UpdateEnabledState(true);
    EXPECT_EQ(1, a->removeCount);
    EXPECT_EQ(1, a->addCount);
}

TEST_F(BehaviourTest, ManagersGoingAwayUnlinkTheirBehaviours)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a", 3, true, true, true);
    DestroyBehaviourManagers();
    // The behaviour's nodes no longer point into freed lists: leaving and destroying is safe.
    a->SetEnabled(false);
    DestroySingleObject(a);
    CreateBehaviourManagers();
    EXPECT_EQ(0u, GetBehaviourManager().GetBehaviourCount());
}

TEST_F(BehaviourTest, SerializedFormIsTheSwitchByteAlignedAfterTheGameObject)
{
    RecordingBehaviour* a = AddBehaviour(*go, "a");
    TypeTree tree;
    GenerateTypeTree(*a, tree);
    ASSERT_EQ(2u, tree.m_Children.size());
    EXPECT_EQ("m_GameObject", tree.m_Children[0]->m_Name);
    const TypeTree& enabled = *tree.m_Children[1];
    EXPECT_EQ("m_Enabled", enabled.m_Name);
    EXPECT_EQ("UInt8", enabled.m_Type);
    EXPECT_EQ(1, enabled.m_ByteSize);
    EXPECT_EQ(0x101u, enabled.m_MetaFlag & ~uint32_t(kMetaAlignAfter));
    EXPECT_NE(0u, enabled.m_MetaFlag & kMetaAlignAfter);

    a->SetEnabled(false);
    dynamic_array<uint8_t> data;
    WriteObjectToVector(*a, &data);
    // The game-object reference (file ID and path ID), then one byte padded to four.
    ASSERT_EQ(12u, data.size());
    const uint8_t tail[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(tail, data.data() + 8, 4));
    data[8] = 1;
    RecordingBehaviour* copy = NewObjectFromCode<RecordingBehaviour>();
    ReadObjectFromVector(copy, data);
    EXPECT_TRUE(copy->GetEnabled());
}
