// The message table, the class-by-message matrix and dispatch.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"

namespace
{
// One delivery: which handler ran, the receiver's instance ID (0 for null), the message index, and
// the payload's type and raw data.
struct Received
{
    std::string handler;
    int receiverID;
    int messageIndex;
    int type;
    intptr_t data;
};
std::vector<Received> gReceived;

// The three handlers differ only in the tag they log, so a test can see which class's registration
// was used.
void ColliderHandler(Object* receiver, int messageIndex, MessageData& data)
{
    gReceived.push_back({"collider", receiver ? receiver->GetInstanceID() : 0, messageIndex, data.type, data.data});
}
void SphereHandler(Object* receiver, int messageIndex, MessageData& data)
{
    gReceived.push_back({"sphere", receiver ? receiver->GetInstanceID() : 0, messageIndex, data.type, data.data});
}
void ScriptHandler(Object* receiver, int messageIndex, MessageData& data)
{
    gReceived.push_back({"script", receiver ? receiver->GetInstanceID() : 0, messageIndex, data.type, data.data});
}
// Can-handle query for the all-messages handler: it accepts receivers whose instance ID is a
// multiple of 8. For example, -16 % 8 is 0, so it is accepted, while -12 % 8 is -4, so it is
// refused.
bool ScriptWantsEveryFourthID(Object* receiver, int, MessageData&)
{
    return receiver != nullptr && receiver->GetInstanceID() % 8 == 0;
}

// The handler is created after the object core and destroyed before it.
class MessageHandlerTest : public ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        gReceived.clear();
        CreateMessageHandler();
    }
    void TearDown() override
    {
        DestroyMessageHandler();
        ObjectCoreTest::TearDown();
    }
};
} // namespace

TEST_F(MessageHandlerTest, BuiltinMessagesAreNumberedByName)
{
    struct Row
    {
        const MessageDescriptor* descriptor;
        const char* name;
        int index;
        int options;
    };
    // Indices follow name order: ForceRecreateCollider 0, OnAnimatorIK 1, OnAnimatorMove 2 and so
    // on. OnDestroyedComponent, with options 2, has index -1 and stays out of the table.
    const Row rows[] = {
        {&kOnTriggerEnter, "OnTriggerEnter", 43, 1},
        {&kOnTriggerExit, "OnTriggerExit", 45, 1},
        {&kOnTriggerStay, "OnTriggerStay", 47, 1},
        {&kOnCollisionEnter, "OnCollisionEnter", 9, 1},
        {&kOnCollisionExit, "OnCollisionExit", 11, 1},
        {&kOnCollisionStay, "OnCollisionStay", 13, 1},
        {&kOnCollisionEnter2D, "OnCollisionEnter2D", 10, 1},
        {&kOnCollisionExit2D, "OnCollisionExit2D", 12, 1},
        {&kOnCollisionStay2D, "OnCollisionStay2D", 14, 1},
        {&kOnTriggerEnter2D, "OnTriggerEnter2D", 44, 1},
        {&kOnTriggerExit2D, "OnTriggerExit2D", 46, 1},
        {&kOnTriggerStay2D, "OnTriggerStay2D", 48, 1},
        {&kOnJointBreak, "OnJointBreak", 30, 1},
        {&kOnTransformChanged, "OnTransformChanged", 42, 0},
        {&kOnParticleCollision, "OnParticleCollision", 34, 1},
        {&kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", 23, 0},
        {&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 22, 0},
        {&kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 21, 0},
        {&kOnDidModifyMesh, "OnDidModifyMesh", 20, 0},
        {&kOnLayersChanged, "OnLayersChanged", 31, 0},
        {&kOnDestroyedComponent, "OnDestroyedComponent", -1, 2},
        {&kOnDidAddComponent, "OnDidAddComponent", 17, 0},
        {&kOnBecameVisible, "OnBecameVisible", 8, 1},
        {&kOnBecameInvisible, "OnBecameInvisible", 7, 1},
        {&kOnWillRenderObject, "OnWillRenderObject", 49, 5},
        {&kOnPreCull, "OnPreCull", 38, 5},
        {&kOnPostRender, "OnPostRender", 37, 5},
        {&kOnPreRender, "OnPreRender", 39, 5},
        {&kOnControllerColliderHit, "OnControllerColliderHit", 16, 1},
        {&kOnAnimatorMove, "OnAnimatorMove", 2, 5},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 3, 0},
        {&kOnAnimatorIK, "OnAnimatorIK", 1, 5},
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, 0},
        {&kRecreateRigidBodyDependencies2D, "RecreateRigidBodyDependencies2D", 50, 0},
        {&kOnServerInitialized, "OnServerInitialized", 40, 1},
        {&kOnPlayerConnected, "OnPlayerConnected", 35, 1},
        {&kOnConnectedToServer, "OnConnectedToServer", 15, 1},
        {&kOnPlayerDisconnected, "OnPlayerDisconnected", 36, 1},
        {&kOnDisconnectedFromServer, "OnDisconnectedFromServer", 27, 1},
        {&kOnFailedToConnect, "OnFailedToConnect", 28, 1},
        {&kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 29, 1},
        {&kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 26, 1},
        {&kOnMasterServerEvent, "OnMasterServerEvent", 33, 1},
        {&kOnLevelWasLoaded, "OnLevelWasLoaded", 32, 1},
        {&kOnApplicationPause, "OnApplicationPause", 5, 1},
        {&kOnApplicationFocus, "OnApplicationFocus", 4, 1},
        {&kOnApplicationQuit, "OnApplicationQuit", 6, 1},
        {&kOnTerrainChanged, "OnTerrainChanged", 41, 1},
        {&kSetLightmapIndex, "SetLightmapIndex", 51, 1},
        {&kShiftLightmapIndex, "ShiftLightmapIndex", 52, 1},
        {&kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", 18, 0},
        {&kOnDidModifyMotion, "OnDidModifyMotion", 24, 0},
        {&kOnDidVelocityChange, "OnDidVelocityChange", 25, 4},
        {&kOnDidModifyAvatar, "OnDidModifyAvatar", 19, 0},
    };
    // There are 54 descriptors but only 53 table entries, because OnDestroyedComponent is
    // excluded.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 54u);
    const MessageHandler& handler = GetMessageHandler();
    EXPECT_EQ(handler.GetMessageCount(), 53);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.descriptor->GetName(), row.name);
        EXPECT_EQ(row.descriptor->GetIndex(), row.index);
        EXPECT_EQ(row.descriptor->GetOptions(), row.options);
        // Name lookup also gives -1 for the excluded message.
        EXPECT_EQ(handler.MessageNameToIndex(row.name), row.index);
        // Lookups by index apply only to messages that are in the table.
        if (row.index < 0)
            continue;
        EXPECT_STREQ(handler.MessageIndexToName(row.index), row.name);
        EXPECT_EQ(handler.MessageIndexToParameterType(row.index), row.descriptor->GetParameterType());
        // GetMessageByIndex returns a copy that keeps the same index and options.
        const MessageDescriptor copy = handler.GetMessageByIndex(row.index);
        EXPECT_EQ(copy.GetIndex(), row.index);
        EXPECT_EQ(copy.GetOptions(), row.options);
    }
    EXPECT_STREQ(kOnServerInitialized.GetScriptParameterName(), "NetworkPlayer");
    EXPECT_EQ(kOnParticleCollision.GetParameterType(), int(ClassID(GameObject)));
    EXPECT_EQ(kOnDidVelocityChange.GetParameterType(), int(kMessageParamVector3));
}

TEST_F(MessageHandlerTest, ConflictingDefinitionsAreReportedAndTheFirstDefinitionStays)
{
    // The handler is destroyed so that the descriptors defined in this block are merged when it is
    // created again.
    DestroyMessageHandler();
    {
        // Each local descriptor redefines a message: one changes the parameter, one the options,
        // one the parameter and script class. One is identical, one redefines the excluded
        // built-in with options 0, and one is a new name.
        MessageDescriptor otherParameter("OnLayersChanged", 0, kMessageParamInt);
        MessageDescriptor otherOptions("OnApplicationQuit", 0, 0);
        MessageDescriptor otherScriptClass("OnPlayerConnected", kMessageSendToScripts, kMessageParamInt, "Other");
        MessageDescriptor identical("OnBecameVisible", kMessageSendToScripts, 0);
        MessageDescriptor excluded("OnDestroyedComponent", 0, kMessageParamFloat | 0);
        MessageDescriptor fresh("AAFirstByName", 0, 0);
        ConsoleCapture::Clear();
        // Creating the handler merges every defined descriptor and reports conflicts with the
        // first definition.
        CreateMessageHandler();

        const std::string parameterText =
            ". The parameter of one message has to be the same across all definitions of that message.";
        EXPECT_TRUE(ConsoleCapture::Contains("There are conflicting definitions of the message: OnLayersChanged" +
                                             parameterText));
        EXPECT_TRUE(ConsoleCapture::Contains("There are conflicting options of the message: OnApplicationQuit"));
        EXPECT_TRUE(ConsoleCapture::Contains("There are conflicting definitions of the message: OnPlayerConnected" +
                                             parameterText));
        EXPECT_FALSE(ConsoleCapture::Contains("OnBecameVisible"));
        // Exactly three messages appear. The identical redefinition, the new name and the
        // redefinition of the excluded built-in report nothing.
        EXPECT_EQ(ConsoleCapture::Messages().size(), 3u);

        const MessageHandler& handler = GetMessageHandler();
        // A newly defined message takes its place in name order; the excluded built-in is still out, while its
        // redefinition without the exclusion enters the table.
        EXPECT_EQ(handler.GetMessageCount(), 55);
        // "AAFirstByName" sorts before every built-in, so it takes index 0 and pushes
        // ForceRecreateCollider to 1. The count is 55: the 53 built-ins plus this one plus the
        // OnDestroyedComponent redefinition.
        EXPECT_EQ(fresh.GetIndex(), 0);
        EXPECT_EQ(kForceRecreateCollider.GetIndex(), 1);
        // The excluded built-in descriptor keeps -1, while its redefinition gets a real table
        // index.
        EXPECT_EQ(kOnDestroyedComponent.GetIndex(), -1);
        EXPECT_EQ(excluded.GetIndex(), handler.MessageNameToIndex("OnDestroyedComponent"));
        // An identical redefinition shares the built-in's index.
        EXPECT_EQ(identical.GetIndex(), kOnBecameVisible.GetIndex());
        const int layers = handler.MessageNameToIndex("OnLayersChanged");
        // The first definition's parameter, 0, stays in place for OnLayersChanged, and
        // OnApplicationQuit keeps options 1.
        EXPECT_EQ(handler.MessageIndexToParameterType(layers), 0);
        EXPECT_EQ(handler.GetMessageByIndex(handler.MessageNameToIndex("OnApplicationQuit")).GetOptions(), 1);
        // The handler is destroyed while the block's descriptors still exist.
        DestroyMessageHandler();
    }
    CreateMessageHandler();
    // Once the block's descriptors are out of scope, the rebuilt table is back to the 53
    // built-ins.
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 53);
    EXPECT_EQ(kOnDestroyedComponent.GetIndex(), -1);
}

TEST_F(MessageHandlerTest, DerivedClassesInheritTheNearestHandlerAndKeepTheirOwn)
{
    // Collider gets two handlers and SphereCollider overrides one of them.
    // InitializeMessageHandlers then fills the class-by-message matrix from these registrations.
    RegisterMessageHandlerForClass(ClassID(Collider), kOnTriggerEnter, ColliderHandler, ClassID(Collider));
    RegisterMessageHandlerForClass(ClassID(Collider), kOnLayersChanged, ColliderHandler, 0);
    RegisterMessageHandlerForClass(ClassID(SphereCollider), kOnLayersChanged, SphereHandler, 0);
    InitializeMessageHandlers();
    const MessageHandler& handler = GetMessageHandler();
    // There is one class table per class slot, 235 in all.
    EXPECT_EQ(handler.GetClassCount(), 235);

    struct Case
    {
        int classID;
        const MessageDescriptor* message;
        bool handled;
        MessageHandlerFunction function;
    };
    // Subclasses take the nearest registered handler: SphereCollider its own for OnLayersChanged,
    // the other colliders Collider's. Classes outside Collider, messages nobody registered and the
    // excluded message are not handled.
    const Case cases[] = {
        {ClassID(Collider), &kOnTriggerEnter, true, ColliderHandler},
        {ClassID(BoxCollider), &kOnTriggerEnter, true, ColliderHandler},
        {ClassID(CharacterController), &kOnTriggerEnter, true, ColliderHandler},
        {ClassID(SphereCollider), &kOnTriggerEnter, true, ColliderHandler},
        {ClassID(SphereCollider), &kOnLayersChanged, true, SphereHandler},
        {ClassID(BoxCollider), &kOnLayersChanged, true, ColliderHandler},
        {ClassID(Rigidbody), &kOnTriggerEnter, false, nullptr},
        {ClassID(Component), &kOnTriggerEnter, false, nullptr},
        {ClassID(BoxCollider), &kOnTriggerExit, false, nullptr},
        {ClassID(BoxCollider), &kOnDestroyedComponent, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.classID << " " << c.message->GetName());
        EXPECT_EQ(handler.HasMessageCallback(c.classID, c.message->GetIndex()), c.handled);
        // The excluded message has index -1 and no slot in the class table, so the handler check
        // is skipped for it.
        if (c.message->GetIndex() >= 0)
        {
            EXPECT_EQ(handler.GetClassTable(c.classID)->GetHandler(c.message->GetIndex()), c.function);
        }
    }
    // Inheriting and overriding handlers produces no console output.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(MessageHandlerTest, ADeclaredParameterTypeThatDiffersFromTheMessagesIsRefused)
{
    // Transform declares 0 and Light declares the int type, and both are accepted. MeshRenderer
    // declares float and is refused with one message naming class 23.
    RegisterMessageHandlerForClass(ClassID(Transform), kOnTransformChanged, ColliderHandler, 0);
    RegisterMessageHandlerForClass(ClassID(MeshRenderer), kOnTransformChanged, ColliderHandler, kMessageParamFloat);
    RegisterMessageHandlerForClass(ClassID(Light), kOnTransformChanged, ColliderHandler, kMessageParamInt);
    InitializeMessageHandlers();
    const MessageHandler& handler = GetMessageHandler();
    const int index = kOnTransformChanged.GetIndex();
    EXPECT_TRUE(handler.HasMessageCallback(ClassID(Transform), index));
    EXPECT_TRUE(handler.HasMessageCallback(ClassID(Light), index));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(MeshRenderer), index));
    ASSERT_EQ(ConsoleCapture::Messages().size(), 1u);
    // The message gives the declared type first and then the message's own type.
    EXPECT_EQ(ConsoleCapture::First().find("The message: OnTransformChanged in the class with classID: 23 uses a "
                                           "parameter type that is different from the message's parameter type: "
                                           "100002 != 100000."),
              0u);
    // The handler is still stored, but nothing reaches it.
    EXPECT_EQ(handler.GetClassTable(ClassID(MeshRenderer))->GetHandler(index), ColliderHandler);
}

TEST_F(MessageHandlerTest, AnAllMessagesHandlerReceivesOnlyMessagesForScripts)
{
    // Stands in for the script component: one handler for everything scripts may receive.
    RegisterMessageHandlerForClass(ClassID(TrackingObject), ScriptHandler, ScriptWantsEveryFourthID);
    // The derived class also registers its own handler for OnDidVelocityChange, a message whose
    // options lack the script bit.
    RegisterMessageHandlerForClass(ClassID(DerivedTrackingObject), kOnDidVelocityChange, SphereHandler,
                                   kMessageParamVector3);
    InitializeMessageHandlers();
    const MessageHandler& handler = GetMessageHandler();

    struct Case
    {
        int classID;
        const MessageDescriptor* message;
        bool handled;
    };
    // The all-messages handler covers only messages whose options include the script bit:
    // OnBecameVisible (1) and OnWillRenderObject (5), not OnLayersChanged (0) or
    // OnDidVelocityChange (4). The derived class inherits it and adds its own handler, and
    // EditorExtension, being a base class, gets nothing.
    const Case cases[] = {
        {ClassID(TrackingObject), &kOnBecameVisible, true},
        {ClassID(TrackingObject), &kOnWillRenderObject, true},
        {ClassID(TrackingObject), &kOnLayersChanged, false},
        {ClassID(TrackingObject), &kOnDidVelocityChange, false},
        {ClassID(DerivedTrackingObject), &kOnBecameVisible, true},
        {ClassID(DerivedTrackingObject), &kOnDidVelocityChange, true},
        {ClassID(EditorExtension), &kOnBecameVisible, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.classID << " " << c.message->GetName());
        EXPECT_EQ(handler.HasMessageCallback(c.classID, c.message->GetIndex()), c.handled);
    }

    // Per object, the can-handle query decides; the message's own handler always wants it.
    TrackingObject* a = NewObjectFromCode<TrackingObject>(); // -12
    TrackingObject* b = NewObjectFromCode<DerivedTrackingObject>(); // -14
    TrackingObject* c = NewObjectFromCode<TrackingObject>(); // -16
    // The per-object overload consults ScriptWantsEveryFourthID for the all-messages handler: a
    // (ID -12) is refused and c (ID -16) is accepted.
    EXPECT_TRUE(handler.HasMessageCallback(a, a->GetClassID(), kOnBecameVisible.GetIndex()) == false);
    EXPECT_TRUE(handler.HasMessageCallback(c, c->GetClassID(), kOnBecameVisible.GetIndex()));
    // b's own OnDidVelocityChange handler is not subject to the can-handle query.
    EXPECT_TRUE(handler.HasMessageCallback(b, b->GetClassID(), kOnDidVelocityChange.GetIndex()));
    // OnLayersChanged has no matrix bit for TrackingObject at all, so the query is never reached.
    EXPECT_FALSE(handler.HasMessageCallback(a, a->GetClassID(), kOnLayersChanged.GetIndex()));
}

TEST_F(MessageHandlerTest, HandleMessageIfSupportedPassesTheDataToTheClassHandler)
{
    // TrackingObject handles pause, and only the derived class handles joint break.
    RegisterMessageHandlerForClass(ClassID(TrackingObject), kOnApplicationPause, ColliderHandler,
                                   kMessageParamBool);
    RegisterMessageHandlerForClass(ClassID(DerivedTrackingObject), kOnJointBreak, SphereHandler, kMessageParamFloat);
    InitializeMessageHandlers();
    TrackingObject* plain = NewObjectFromCode<TrackingObject>();
    TrackingObject* derived = NewObjectFromCode<DerivedTrackingObject>();
    EditorExtension* other = NewObjectFromCode<EditorExtension>();

    MessageData pause;
    // SetBool(true) stores the type kMessageParamBool and raw data 1, as the checks below confirm.
    pause.SetBool(true);
    HandleMessageIfSupported(plain, kOnApplicationPause, pause);
    HandleMessageIfSupported(derived, kOnApplicationPause, pause);
    // EditorExtension has no pause handler, so nothing is delivered to it.
    HandleMessageIfSupported(other, kOnApplicationPause, pause);
    MessageData force;
    force.SetFloat(2.5f);
    // The plain object has no joint-break handler; only the derived one receives this message.
    HandleMessageIfSupported(plain, kOnJointBreak, force);
    HandleMessageIfSupported(derived, kOnJointBreak, force);
    MessageData none;
    // Neither the excluded message nor a null receiver delivers anything.
    HandleMessageIfSupported(derived, kOnDestroyedComponent, none);
    HandleMessageIfSupported(nullptr, kOnApplicationPause, pause);

    // Three deliveries arrive: plain's pause, derived's inherited pause, and derived's joint
    // break.
    ASSERT_EQ(gReceived.size(), 3u);
    EXPECT_EQ(gReceived[0].handler, "collider");
    EXPECT_EQ(gReceived[0].receiverID, plain->GetInstanceID());
    EXPECT_EQ(gReceived[0].messageIndex, kOnApplicationPause.GetIndex());
    EXPECT_EQ(gReceived[0].type, int(kMessageParamBool));
    EXPECT_EQ(gReceived[0].data, 1);
    EXPECT_EQ(gReceived[1].receiverID, derived->GetInstanceID());
    EXPECT_EQ(gReceived[2].handler, "sphere");
    // The float is read back by rebuilding a MessageData from the logged type and raw data.
    MessageData readBack;
    readBack.type = gReceived[2].type;
    readBack.data = gReceived[2].data;
    EXPECT_FLOAT_EQ(readBack.GetFloat(), 2.5f);
}

TEST_F(MessageHandlerTest, ClearingAMatrixBitStopsDelivery)
{
    RegisterMessageHandlerForClass(ClassID(TrackingObject), kOnLayersChanged, ColliderHandler, 0);
    InitializeMessageHandlers();
    TrackingObject* object = NewObjectFromCode<TrackingObject>();
    MessageData none;
    // Clearing the bit stops delivery even though the handler is still registered, and setting it
    // again restores delivery.
    GetMessageHandler().SetMessageSupported(ClassID(TrackingObject), kOnLayersChanged.GetIndex(), false);
    HandleMessageIfSupported(object, kOnLayersChanged, none);
    EXPECT_TRUE(gReceived.empty());
    GetMessageHandler().SetMessageSupported(ClassID(TrackingObject), kOnLayersChanged.GetIndex(), true);
    HandleMessageIfSupported(object, kOnLayersChanged, none);
    EXPECT_EQ(gReceived.size(), 1u);
}
