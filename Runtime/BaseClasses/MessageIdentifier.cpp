// The built-in engine messages and the registration list of descriptors.
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>

namespace
{
// Constructed on first use, before any descriptor registers, and kept until process exit (descriptors are static
// objects whose destructors run at exit in any order).
std::vector<MessageDescriptor*>& RegistrationList()
{
    // Heap allocation with no delete is what keeps the vector alive; a plain static vector could
    // be destroyed before some descriptor's destructor runs.
    static std::vector<MessageDescriptor*>* list = new std::vector<MessageDescriptor*>();
    return *list;
}
} // namespace

// Each constructed descriptor appends itself, so list order is construction order; a duplicate
// name is appended too and later compared with the first definition by BuildMessageTable.
MessageDescriptor::MessageDescriptor(const char* name, int options, int parameterType, const char* scriptParameterName)
    : m_Name(name)
    , m_ScriptParameterName(scriptParameterName)
    , m_Index(-1)
    , m_ParameterType(parameterType)
    , m_Options(options)
    , m_Registered(true)
{
    RegistrationList().push_back(this);
}

// The copy keeps the index but is marked unregistered, so its destructor leaves the list untouched
// while the original stays listed.
MessageDescriptor::MessageDescriptor(const MessageDescriptor& other)
    : m_Name(other.m_Name)
    , m_ScriptParameterName(other.m_ScriptParameterName)
    , m_Index(other.m_Index)
    , m_ParameterType(other.m_ParameterType)
    , m_Options(other.m_Options)
    , m_Registered(false)
{
}

// m_Registered is left as it was, so assigning into a registered descriptor keeps it listed while
// its name, index and options change.
MessageDescriptor& MessageDescriptor::operator=(const MessageDescriptor& other)
{
    m_Name = other.m_Name;
    m_ScriptParameterName = other.m_ScriptParameterName;
    m_Index = other.m_Index;
    m_ParameterType = other.m_ParameterType;
    m_Options = other.m_Options;
    return *this;
}

MessageDescriptor::~MessageDescriptor()
{
    // Copies return here; a registered descriptor removes every list entry equal to its own
    // address.
    if (!m_Registered)
        return;
    std::vector<MessageDescriptor*>& list = RegistrationList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<MessageDescriptor*>& MessageDescriptor::GetRegisteredMessages()
{
    // Calling RegisterBuiltinMessages first references this file's descriptors before the list is
    // read.
    RegisterBuiltinMessages();
    return RegistrationList();
}

// Defined in table order: static initialisation of this file registers them in this order.
MessageDescriptor kOnTriggerEnter("OnTriggerEnter", kMessageSendToScripts, ClassID(Collider), nullptr);
// The parameter type is Collider's class ID rather than a value kind, so a class registering a
// handler for it must declare that same ID or 0 to keep its bit.
MessageDescriptor kOnTriggerExit("OnTriggerExit", kMessageSendToScripts, ClassID(Collider), nullptr);
MessageDescriptor kOnTriggerStay("OnTriggerStay", kMessageSendToScripts, ClassID(Collider), nullptr);
// Declaring kMessageParamCollision (100004) passes the check in InitializeClasses; any other
// non-zero declared type clears the class's bit.
MessageDescriptor kOnCollisionEnter("OnCollisionEnter", kMessageSendToScripts, kMessageParamCollision, nullptr);
MessageDescriptor kOnCollisionExit("OnCollisionExit", kMessageSendToScripts, kMessageParamCollision, nullptr);
MessageDescriptor kOnCollisionStay("OnCollisionStay", kMessageSendToScripts, kMessageParamCollision, nullptr);
MessageDescriptor kOnCollisionEnter2D("OnCollisionEnter2D", kMessageSendToScripts, kMessageParamCollision2D, nullptr);
MessageDescriptor kOnCollisionExit2D("OnCollisionExit2D", kMessageSendToScripts, kMessageParamCollision2D, nullptr);
MessageDescriptor kOnCollisionStay2D("OnCollisionStay2D", kMessageSendToScripts, kMessageParamCollision2D, nullptr);
MessageDescriptor kOnTriggerEnter2D("OnTriggerEnter2D", kMessageSendToScripts, ClassID(Collider2D), nullptr);
MessageDescriptor kOnTriggerExit2D("OnTriggerExit2D", kMessageSendToScripts, ClassID(Collider2D), nullptr);
MessageDescriptor kOnTriggerStay2D("OnTriggerStay2D", kMessageSendToScripts, ClassID(Collider2D), nullptr);
MessageDescriptor kOnJointBreak("OnJointBreak", kMessageSendToScripts, kMessageParamFloat, nullptr);
// With options 0 an all-messages handler alone never sets this message's bit; a class needs its
// own handler for it.
MessageDescriptor kOnTransformChanged("OnTransformChanged", 0, kMessageParamInt, nullptr);
MessageDescriptor kOnParticleCollision("OnParticleCollision", kMessageSendToScripts, ClassID(GameObject), nullptr);
// Type 0 here means a class declaring any non-zero type for it fails the check, e.g. 100000 != 0
// logs an error and clears the bit.
MessageDescriptor kOnDidModifyMeshValidity("OnDidModifyMeshValidity", 0, 0, nullptr);
MessageDescriptor kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, ClassID(Mesh), nullptr);
MessageDescriptor kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0, 0, nullptr);
MessageDescriptor kOnDidModifyMesh("OnDidModifyMesh", 0, 0, nullptr);
MessageDescriptor kOnLayersChanged("OnLayersChanged", 0, 0, nullptr);
// BuildMessageTable leaves its index at -1, so RegisterMessageHandlerForClass ignores it and
// HandleMessageIfSupported never delivers it.
MessageDescriptor kOnDestroyedComponent("OnDestroyedComponent", kMessageExcludedFromTable, 0, nullptr);
MessageDescriptor kOnDidAddComponent("OnDidAddComponent", 0, ClassID(Component), nullptr);
MessageDescriptor kOnBecameVisible("OnBecameVisible", kMessageSendToScripts, 0, nullptr);
MessageDescriptor kOnBecameInvisible("OnBecameInvisible", kMessageSendToScripts, 0, nullptr);
// Options combine bitwise: 1 | 4 = 5, scripts may receive it but a disabled script component does
// not.
MessageDescriptor kOnWillRenderObject("OnWillRenderObject", kMessageSendToScripts | kMessageDontSendToDisabled, 0, nullptr);
MessageDescriptor kOnPreCull("OnPreCull", kMessageSendToScripts | kMessageDontSendToDisabled, 0, nullptr);
MessageDescriptor kOnPostRender("OnPostRender", kMessageSendToScripts | kMessageDontSendToDisabled, 0, nullptr);
MessageDescriptor kOnPreRender("OnPreRender", kMessageSendToScripts | kMessageDontSendToDisabled, 0, nullptr);
MessageDescriptor kOnControllerColliderHit("OnControllerColliderHit", kMessageSendToScripts, kMessageParamControllerColliderHit, nullptr);
MessageDescriptor kOnAnimatorMove("OnAnimatorMove", kMessageSendToScripts | kMessageDontSendToDisabled, 0, nullptr);
MessageDescriptor kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, kMessageParamRootMotion, nullptr);
MessageDescriptor kOnAnimatorIK("OnAnimatorIK", kMessageSendToScripts | kMessageDontSendToDisabled, kMessageParamInt, nullptr);
MessageDescriptor kForceRecreateCollider("ForceRecreateCollider", 0, 0, nullptr);
MessageDescriptor kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", 0, ClassID(Rigidbody2D), nullptr);
// The script parameter name is part of the definition: another descriptor named
// "OnServerInitialized" with a different name or none logs a conflict.
MessageDescriptor kOnServerInitialized("OnServerInitialized", kMessageSendToScripts, kMessageParamInt, "NetworkPlayer");
MessageDescriptor kOnPlayerConnected("OnPlayerConnected", kMessageSendToScripts, kMessageParamInt, "NetworkPlayer");
MessageDescriptor kOnConnectedToServer("OnConnectedToServer", kMessageSendToScripts, 0, nullptr);
MessageDescriptor kOnPlayerDisconnected("OnPlayerDisconnected", kMessageSendToScripts, kMessageParamInt, "NetworkPlayer");
MessageDescriptor kOnDisconnectedFromServer("OnDisconnectedFromServer", kMessageSendToScripts, kMessageParamInt, "NetworkDisconnection");
MessageDescriptor kOnFailedToConnect("OnFailedToConnect", kMessageSendToScripts, kMessageParamInt, "NetworkConnectionError");
MessageDescriptor kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageSendToScripts, kMessageParamInt, "NetworkConnectionError");
MessageDescriptor kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageSendToScripts, kMessageParamInt, "NetworkDisconnection");
MessageDescriptor kOnMasterServerEvent("OnMasterServerEvent", kMessageSendToScripts, kMessageParamInt, "MasterServerEvent");
MessageDescriptor kOnLevelWasLoaded("OnLevelWasLoaded", kMessageSendToScripts, kMessageParamInt, nullptr);
MessageDescriptor kOnApplicationPause("OnApplicationPause", kMessageSendToScripts, kMessageParamBool, nullptr);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", kMessageSendToScripts, kMessageParamBool, nullptr);
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", kMessageSendToScripts, 0, nullptr);
MessageDescriptor kOnTerrainChanged("OnTerrainChanged", kMessageSendToScripts, kMessageParamInt, "TerrainChangedFlags");
MessageDescriptor kSetLightmapIndex("SetLightmapIndex", kMessageSendToScripts, kMessageParamInt, nullptr);
MessageDescriptor kShiftLightmapIndex("ShiftLightmapIndex", kMessageSendToScripts, kMessageParamInt, nullptr);
MessageDescriptor kOnDidModifyAnimatorController("OnDidModifyAnimatorController", 0, 0, nullptr);
MessageDescriptor kOnDidModifyMotion("OnDidModifyMotion", 0, 0, nullptr);
MessageDescriptor kOnDidVelocityChange("OnDidVelocityChange", kMessageDontSendToDisabled, kMessageParamVector3, nullptr);
MessageDescriptor kOnDidModifyAvatar("OnDidModifyAvatar", 0, 0, nullptr);

// GetRegisteredMessages and CreateMessageHandler call it before reading the list; the body does no
// work at run time.
void RegisterBuiltinMessages()
{
    // Referencing this file is enough: its descriptors were registered when it was initialised.
}
