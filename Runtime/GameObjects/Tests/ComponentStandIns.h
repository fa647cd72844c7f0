// Stand-ins for the engine components whose code is written elsewhere (bodies, joints, colliders, renderers, audio),
// registered under their real class IDs, names and bases so that the requirement and conflict tables treat them as
// the real ones. Each records its deletion when labelled and runs an optional hook from OnWillDestroy.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GameObjects/Component.h"

namespace componentstandin
{
// "~label" of every labelled stand-in deleted, in order.
std::vector<std::string>& DeletionLog();

#define COMPONENT_STAND_IN(NAME, BASE, REGISTER) \
    class NAME : public BASE \
    { \
        REGISTER(NAME, BASE) \
        DECLARE_OBJECT_SERIALIZE() \
    public: \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : BASE(label, mode) {} \
        ~NAME() override \
        { \
            if (GetClassID() == ClassID(NAME) && !tag.empty()) \
                DeletionLog().push_back("~" + tag); \
        } \
        void OnWillDestroy() override \
        { \
            if (GetClassID() == ClassID(NAME) && onWillDestroy) \
                onWillDestroy(*this); \
        } \
        std::string tag; \
        std::function<void(Component&)> onWillDestroy; \
    };
#define CONCRETE_STAND_IN(NAME, BASE) COMPONENT_STAND_IN(NAME, BASE, REGISTER_DERIVED_CLASS)
#define ABSTRACT_STAND_IN(NAME, BASE) COMPONENT_STAND_IN(NAME, BASE, REGISTER_DERIVED_ABSTRACT_CLASS)

ABSTRACT_STAND_IN(Behaviour, Component)
CONCRETE_STAND_IN(Rigidbody, Component)
CONCRETE_STAND_IN(Rigidbody2D, Component)
ABSTRACT_STAND_IN(Joint, Component)
CONCRETE_STAND_IN(HingeJoint, Joint)
ABSTRACT_STAND_IN(Collider, Component)
CONCRETE_STAND_IN(BoxCollider, Collider)
CONCRETE_STAND_IN(SphereCollider, Collider)
ABSTRACT_STAND_IN(Renderer, Component)
CONCRETE_STAND_IN(MeshRenderer, Renderer)
CONCRETE_STAND_IN(MeshFilter, Component)
CONCRETE_STAND_IN(TextMesh, Component)
ABSTRACT_STAND_IN(AudioBehaviour, Behaviour)
CONCRETE_STAND_IN(AudioListener, AudioBehaviour)
CONCRETE_STAND_IN(AudioSource, AudioBehaviour)
ABSTRACT_STAND_IN(AudioFilter, Behaviour)
CONCRETE_STAND_IN(AudioEchoFilter, AudioFilter)
#undef CONCRETE_STAND_IN
#undef ABSTRACT_STAND_IN
#undef COMPONENT_STAND_IN
} // namespace componentstandin

// Registers the callbacks of every stand-in class (before the classes are initialised).
void RegisterComponentStandIns();
