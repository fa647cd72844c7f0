// Engine messages: named events sent to the components of a game object ("OnTriggerEnter", "OnBecameVisible",
// "OnLayersChanged" ...). A descriptor registers itself when constructed; the message handler numbers them in name
// order (MessageHandler.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"

typedef struct _MonoObject MonoObject;

// Parameter types above every class ID name a value kind.
enum MessageParameterKind
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamControllerColliderHit = 100003, // already converted to its managed object
    kMessageParamCollision = 100004,
    kMessageParamVector3 = 100005,
    kMessageParamRootMotion = 100006,
    kMessageParamCollision2D = 100007,
};

enum MessageOptions
{
    // Script components may receive the message.
    kMessageSendToScripts = 1,
    // Kept out of the message table: its index stays -1 and no class handles it.
    kMessageExcludedFromTable = 2,
    // A disabled script component does not receive it.
    kMessageDontSendToDisabled = 4,
};

class MessageDescriptor
{
public:
    // Registers the descriptor (index -1 until the message table is built).
    MessageDescriptor(const char* name, int options, int parameterType, const char* scriptParameterName = nullptr);
    // A copy (as held by the message table) is not registered.
    MessageDescriptor(const MessageDescriptor& other);
    MessageDescriptor& operator=(const MessageDescriptor& other);
    ~MessageDescriptor();

    const char* GetName() const { return m_Name; }
    const char* GetScriptParameterName() const { return m_ScriptParameterName; }
    int GetIndex() const { return m_Index; }
    int GetParameterType() const { return m_ParameterType; }
    int GetOptions() const { return m_Options; }

    // Set by the message table.
    void SetIndex(int index) { m_Index = index; }

    // Every registered descriptor, in registration order.
    static const std::vector<MessageDescriptor*>& GetRegisteredMessages();

private:
    const char* m_Name;
    const char* m_ScriptParameterName;
    int m_Index;
    int m_ParameterType;
    int m_Options;
    bool m_Registered;
};

// The argument of every send: a type (0, a class ID or a value kind), one scalar or pointer, and a managed object
// for kind 100003.
struct MessageData
{
    int type = 0;
    intptr_t data = 0;
    MonoObject* scriptParameter = nullptr;

    MessageData() = default;

    void SetInt(int value) { type = kMessageParamInt; data = value; }
    void SetBool(bool value) { type = kMessageParamBool; data = value ? 1 : 0; }
    void SetFloat(float value)
    {
        type = kMessageParamFloat;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        data = intptr_t(bits);
    }
    // An engine object of the given class or a record of the given kind.
    void SetPointer(int parameterType, const void* pointer) { type = parameterType; data = reinterpret_cast<intptr_t>(pointer); }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = uint32_t(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

// Makes sure the built-in descriptors are constructed and registered (in the order below).
void RegisterBuiltinMessages();

// The 54 built-in messages.
extern MessageDescriptor kOnTriggerEnter;
extern MessageDescriptor kOnTriggerExit;
extern MessageDescriptor kOnTriggerStay;
extern MessageDescriptor kOnCollisionEnter;
extern MessageDescriptor kOnCollisionExit;
extern MessageDescriptor kOnCollisionStay;
extern MessageDescriptor kOnCollisionEnter2D;
extern MessageDescriptor kOnCollisionExit2D;
extern MessageDescriptor kOnCollisionStay2D;
extern MessageDescriptor kOnTriggerEnter2D;
extern MessageDescriptor kOnTriggerExit2D;
extern MessageDescriptor kOnTriggerStay2D;
extern MessageDescriptor kOnJointBreak;
extern MessageDescriptor kOnTransformChanged;
extern MessageDescriptor kOnParticleCollision;
extern MessageDescriptor kOnDidModifyMeshValidity;
extern MessageDescriptor kOnDidModifyMeshDelete;
extern MessageDescriptor kOnDidModifyMeshBounds;
extern MessageDescriptor kOnDidModifyMesh;
extern MessageDescriptor kOnLayersChanged;
extern MessageDescriptor kOnDestroyedComponent;
extern MessageDescriptor kOnDidAddComponent;
extern MessageDescriptor kOnBecameVisible;
extern MessageDescriptor kOnBecameInvisible;
extern MessageDescriptor kOnWillRenderObject;
extern MessageDescriptor kOnPreCull;
extern MessageDescriptor kOnPostRender;
extern MessageDescriptor kOnPreRender;
extern MessageDescriptor kOnControllerColliderHit;
extern MessageDescriptor kOnAnimatorMove;
extern MessageDescriptor kOnAnimatorMoveBuiltin;
extern MessageDescriptor kOnAnimatorIK;
extern MessageDescriptor kForceRecreateCollider;
extern MessageDescriptor kRecreateRigidBodyDependencies2D;
extern MessageDescriptor kOnServerInitialized;
extern MessageDescriptor kOnPlayerConnected;
extern MessageDescriptor kOnConnectedToServer;
extern MessageDescriptor kOnPlayerDisconnected;
extern MessageDescriptor kOnDisconnectedFromServer;
extern MessageDescriptor kOnFailedToConnect;
extern MessageDescriptor kOnFailedToConnectToMasterServer;
extern MessageDescriptor kOnDisconnectedFromMasterServer;
extern MessageDescriptor kOnMasterServerEvent;
extern MessageDescriptor kOnLevelWasLoaded;
extern MessageDescriptor kOnApplicationPause;
extern MessageDescriptor kOnApplicationFocus;
extern MessageDescriptor kOnApplicationQuit;
extern MessageDescriptor kOnTerrainChanged;
extern MessageDescriptor kSetLightmapIndex;
extern MessageDescriptor kShiftLightmapIndex;
extern MessageDescriptor kOnDidModifyAnimatorController;
extern MessageDescriptor kOnDidModifyMotion;
extern MessageDescriptor kOnDidVelocityChange;
extern MessageDescriptor kOnDidModifyAvatar;
