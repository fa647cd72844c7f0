// The component stand-ins of the scene-graph tests.
#include "Runtime/GameObjects/Tests/ComponentStandIns.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/StandInClass.h"

namespace componentstandin
{
// The log is a function-local static, so it is built on first use whatever the order of static
// initialisation and lives for the whole run. Nothing here clears it, so a test that reads it must
// clear it first or it will see entries from earlier tests.
std::vector<std::string>& DeletionLog()
{
    static std::vector<std::string> log;
    return log;
}

// Each class implemented here must also appear in RegisterComponentStandIns below and in the
// header's declaration list. Otherwise the class exists but has no callbacks in the registry, or
// fails to link.
IMPLEMENT_STAND_IN_CLASS(Behaviour, )
IMPLEMENT_STAND_IN_CLASS(Rigidbody, )
IMPLEMENT_STAND_IN_CLASS(Rigidbody2D, )
IMPLEMENT_STAND_IN_CLASS(Joint, )
IMPLEMENT_STAND_IN_CLASS(HingeJoint, )
IMPLEMENT_STAND_IN_CLASS(Collider, )
IMPLEMENT_STAND_IN_CLASS(BoxCollider, )
IMPLEMENT_STAND_IN_CLASS(SphereCollider, )
IMPLEMENT_STAND_IN_CLASS(Renderer, )
IMPLEMENT_STAND_IN_CLASS(MeshRenderer, )
IMPLEMENT_STAND_IN_CLASS(MeshFilter, )
IMPLEMENT_STAND_IN_CLASS(TextMesh, )
IMPLEMENT_STAND_IN_CLASS(AudioBehaviour, )
IMPLEMENT_STAND_IN_CLASS(AudioListener, )
IMPLEMENT_STAND_IN_CLASS(AudioSource, )
IMPLEMENT_STAND_IN_CLASS(AudioFilter, )
IMPLEMENT_STAND_IN_CLASS(AudioEchoFilter, )
} // namespace componentstandin

// Only the RegisterClass callback is given for each class; the other three callback slots are
// passed as null.
void RegisterComponentStandIns()
{
    using namespace componentstandin;
// The macro carries its own trailing semicolon, so the uses below take none. The #undef after the
// list keeps the name from leaking into later code.
#define REGISTER_STAND_IN(NAME) RegisterClassCallbacks(ClassID(NAME), &NAME::RegisterClass, nullptr, nullptr, nullptr);
    REGISTER_STAND_IN(Behaviour)
    REGISTER_STAND_IN(Rigidbody)
    REGISTER_STAND_IN(Rigidbody2D)
    REGISTER_STAND_IN(Joint)
    REGISTER_STAND_IN(HingeJoint)
    REGISTER_STAND_IN(Collider)
    REGISTER_STAND_IN(BoxCollider)
    REGISTER_STAND_IN(SphereCollider)
    REGISTER_STAND_IN(Renderer)
    REGISTER_STAND_IN(MeshRenderer)
    REGISTER_STAND_IN(MeshFilter)
    REGISTER_STAND_IN(TextMesh)
    REGISTER_STAND_IN(AudioBehaviour)
    REGISTER_STAND_IN(AudioListener)
    REGISTER_STAND_IN(AudioSource)
    REGISTER_STAND_IN(AudioFilter)
    REGISTER_STAND_IN(AudioEchoFilter)
#undef REGISTER_STAND_IN
}
