// Two-sided user lists: node and list links, removal bookkeeping, clearing and the message walk under receivers
// that change the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameObjects/ObjectDestruction.h"
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"
#include "Runtime/GameObjects/UserList.h"

namespace
{
enum
{
    CLASS_ListUser = 211,
};

// Who received the message, in order.
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// A component that owns a node and a list and records "OnDidModifyMotion"; a hook may act on receipt.
class ListUser : public Component
{
    REGISTER_DERIVED_CLASS(ListUser, Component)
  public:
    explicit ListUser(MemoryLabel label, CreationMode mode = kCreateDefault)
        : Component(label, mode), node(this), list(this)
    {
    }

    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(ClassID(ListUser), kOnDidModifyMotion, &ListUser::Receive, 0);
    }

    std::string label;
    UserListNode node;
    UserList list;
    std::function<void(ListUser&)> onReceive;

  private:
    static void Receive(Object* receiver, int, MessageData&)
    {
        ListUser* self = static_cast<ListUser*>(receiver);
        Received().push_back(self->label);
        if (self->onReceive)
            self->onReceive(*self);
    }
};
IMPLEMENT_CLASS(ListUser)

class UserListTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        Received().clear();
        SceneTest::SetUp();
    }
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(ClassID(ListUser), &ListUser::RegisterClass, &ListUser::InitializeClass, nullptr,
                               nullptr);
    }

    ListUser* MakeUser(const std::string& label)
    {
        ListUser* user = static_cast<ListUser*>(MakeGameObject(label.c_str())->ProduceComponent(ClassID(ListUser)));
        user->label = label;
        return user;
    }

    // Who the list's walk reaches, in walk order (last entry first).
    std::vector<std::string> Walk(UserList& list)
    {
        Received().clear();
        list.SendMessage(kOnDidModifyMotion);
        return Received();
    }
    std::vector<std::string> Names(std::initializer_list<const char*> names)
    {
        return std::vector<std::string>(names.begin(), names.end());
    }
};
} // namespace

TEST_F(UserListTest, NodesJoinMoveAndLeaveWithPositionsKept)
{
    ListUser* controller = MakeUser("controller");
    ListUser* a = MakeUser("a");
    ListUser* b = MakeUser("b");
    ListUser* c = MakeUser("c");
    a->node.SetTarget(controller->list);
    b->node.SetTarget(controller->list);
    c->node.SetTarget(controller->list);
    EXPECT_EQ(3, controller->list.GetSize());
    EXPECT_EQ(&controller->list, b->node.GetTarget());
    EXPECT_EQ(1, b->node.GetIndex());
    EXPECT_EQ(Names({"c", "b", "a"}), Walk(controller->list));

    // Leaving from the front: the last node takes the free position and is told so.
    a->node.Clear();
    EXPECT_FALSE(a->node.IsInList());
    EXPECT_EQ(-1, a->node.GetIndex());
    EXPECT_EQ(0, c->node.GetIndex());
    EXPECT_EQ(Names({"b", "c"}), Walk(controller->list));

    // Setting a new target leaves the old list first.
    c->node.SetTarget(a->list);
    EXPECT_EQ(1, controller->list.GetSize());
    EXPECT_EQ(0, b->node.GetIndex());
    EXPECT_EQ(Names({"c"}), Walk(a->list));

    // Clearing twice, and a node in no list, do nothing.
    c->node.Clear();
    c->node.Clear();
    EXPECT_EQ(0, a->list.GetSize());
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(UserListTest, LinkedListsDropMirrorEntriesOnClear)
{
    ListUser* controller = MakeUser("controller");
    ListUser* x = MakeUser("x");
    ListUser* y = MakeUser("y");
    ListUser* z = MakeUser("z");
    ListUser* n = MakeUser("n");
    controller->list.AddUser(x->list);
    n->node.SetTarget(controller->list);
    controller->list.AddUser(y->list);
    z->list.AddUser(controller->list);
    EXPECT_EQ(Names({"z", "y", "n", "x"}), Walk(controller->list));
    EXPECT_EQ(Names({"controller"}), Walk(x->list));
    EXPECT_EQ(Names({"controller"}), Walk(z->list));

    // y leaves: only its pair goes, and the entry moved into its place (z's) keeps a true mirror.
    y->list.Clear();
    EXPECT_EQ(0, y->list.GetSize());
    EXPECT_EQ(Names({"z", "n", "x"}), Walk(controller->list));
    z->list.Clear();
    EXPECT_EQ(Names({"n", "x"}), Walk(controller->list));

    // The controller leaves everything: lists lose their mirror entries, the node is in no list.
    controller->list.Clear();
    EXPECT_EQ(0, controller->list.GetSize());
    EXPECT_EQ(0, x->list.GetSize());
    EXPECT_FALSE(n->node.IsInList());
    EXPECT_TRUE(Walk(x->list).empty());
}

TEST_F(UserListTest, DestroyedMembersUnlinkThemselves)
{
    ListUser* controller = MakeUser("controller");
    ListUser* a = MakeUser("a");
    a->list.Reserve(8);
    {
        UserList temporary(a);
        UserListNode node(a);
        node.SetTarget(controller->list);
        temporary.AddUser(controller->list);
        EXPECT_EQ(2, controller->list.GetSize());
    }
    EXPECT_EQ(0, controller->list.GetSize());

    // A list linked to itself holds both halves of the pair and clears cleanly.
    a->list.AddUser(a->list);
    a->list.AddUser(controller->list);
    EXPECT_EQ(3, a->list.GetSize());
    EXPECT_EQ(Names({"controller", "a", "a"}), Walk(a->list));
    a->list.Clear();
    EXPECT_EQ(0, a->list.GetSize());
    EXPECT_EQ(0, controller->list.GetSize());
}

TEST_F(UserListTest, WalkSurvivesReceiversThatChangeTheList)
{
    ListUser* controller = MakeUser("controller");
    std::vector<ListUser*> users;
    for (const char* label : {"a", "b", "c", "d"})
    {
        users.push_back(MakeUser(label));
        users.back()->node.SetTarget(controller->list);
    }

    // A receiver that leaves the list: everyone is still reached exactly once.
    users[2]->onReceive = [](ListUser& self) { self.node.Clear(); };
    EXPECT_EQ(Names({"d", "c", "b", "a"}), Walk(controller->list));
    EXPECT_EQ(Names({"d", "b", "a"}), Walk(controller->list));
    users[2]->onReceive = nullptr;

    // A receiver that makes two earlier entries leave: the walk goes on from the smaller of its next position and the
    // new last one, so nobody who left hears. The receiver itself was moved to the front and hears again.
    users[0]->onReceive = nullptr;
    users[3]->onReceive = [&users](ListUser& self)
    {
        self.onReceive = nullptr;
        users[0]->node.Clear();
        users[1]->node.Clear();
    };
    EXPECT_EQ(Names({"d", "d"}), Walk(controller->list));
    EXPECT_EQ(1, controller->list.GetSize());
    for (ListUser* user : users)
        user->node.SetTarget(controller->list);

    // A receiver that clears the whole list ends the walk.
    users[3]->onReceive = [controller](ListUser&) { controller->list.Clear(); };
    EXPECT_EQ(Names({"d"}), Walk(controller->list));
    EXPECT_EQ(0, controller->list.GetSize());
    for (ListUser* user : users)
        EXPECT_FALSE(user->node.IsInList());
}

// A receiver that destroys the object the list belongs to takes the list with it: the walk ends there, and the
// nodes of the users not yet reached are left out of any list.
TEST_F(UserListTest, WalkEndsWhenAReceiverDestroysTheListsOwner)
{
    ListUser* controller = MakeUser("controller");
    ListUser* a = MakeUser("a");
    ListUser* b = MakeUser("b");
    ListUser* c = MakeUser("c");
    for (ListUser* user : {a, b, c})
        user->node.SetTarget(controller->list);
    GameObject* controllerObject = controller->GetGameObjectPtr();
    b->onReceive = [controllerObject](ListUser&) { DestroyObjectImmediate(controllerObject); };

    EXPECT_EQ(Names({"c", "b"}), Walk(controller->list));
    EXPECT_FALSE(a->node.IsInList());
    EXPECT_FALSE(c->node.IsInList());
}
