// Fixture and recording classes shared by the scene-graph tests.
#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

#include <ostream>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameObjects/GameObjectClasses.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

IMPLEMENT_CLASS(RecordingComponent)
IMPLEMENT_CLASS(MonoBehaviour)

namespace
{
// Each handler that InitializeClass registers adds one event to the log, keyed by the instance ID
// of the receiving component, so a test can tell which listener saw which message.
void RecordTransformChanged(Object* receiver, int, MessageData& data)
{
    // The transform-changed message is registered with kMessageParamInt, so its payload is read as
    // an int: the change mask.
    SceneLog().push_back({"transformChanged", receiver->GetInstanceID(), data.GetInt()});
}
void RecordLayersChanged(Object* receiver, int, MessageData& data)
{
    SceneLog().push_back({"layersChanged", receiver->GetInstanceID(), data.type});
}
void RecordDidAddComponent(Object* receiver, int, MessageData& data)
{
    // The value is the added component's instance ID, so the event names both the receiver and the
    // new component.
    SceneLog().push_back({"didAddComponent", receiver->GetInstanceID(), data.GetPointer<Object>()->GetInstanceID()});
}
} // namespace

std::ostream& operator<<(std::ostream& out, const SceneEvent& e)
{
    return out << "{" << e.what << ", " << e.instanceID << ", " << e.value << "}";
}

// A function-local static, so one log is shared by every test in the process; SetUp clears it.
std::vector<SceneEvent>& SceneLog()
{
    static std::vector<SceneEvent> log;
    return log;
}

void RecordingComponent::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The base awake runs first, so the event is logged only after the component has finished
    // waking.
    SceneLog().push_back({"awake", GetInstanceID(), int(mode)});
}

void RecordingComponent::Deactivate(DeactivationMode mode)
{
    SceneLog().push_back({"deactivate", GetInstanceID(), int(mode)});
    if (onDeactivate)
    {
        // The hook is cleared before it runs, so it fires once even if the call it makes
        // deactivates this component again, and it may install a new hook.
        auto hook = onDeactivate;
        onDeactivate = nullptr;
        hook(this);
    }
}

void RecordingComponent::OnWillDestroy()
{
    SceneLog().push_back({"willDestroy", GetInstanceID(), 0});
}

void RecordingComponent::OnGameObjectChanged(uint32_t mask)
{
    SceneLog().push_back({"gameObjectChanged", GetInstanceID(), int(mask)});
}

void RecordingComponent::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID(RecordingComponent), kOnTransformChanged, RecordTransformChanged,
                                       kMessageParamInt);
    GameObject::RegisterMessageHandler(ClassID(RecordingComponent), kOnLayersChanged, RecordLayersChanged, 0);
    GameObject::RegisterMessageHandler(ClassID(RecordingComponent), kOnDidAddComponent, RecordDidAddComponent, 0);
}

void SceneTest::SetUp()
{
    SceneLog().clear();
    ConsoleCapture::Start();
    // The core is cleaned before it is initialised, which drops whatever an earlier test left
    // behind; console capture is already running, so setup messages are recorded too.
    CleanupObjectCore();
    InitializeObjectCore();
    RegisterGameObjectClasses();
    RegisterClassCallbacks(ClassID(RecordingComponent), &RecordingComponent::RegisterClass,
                           &RecordingComponent::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(MonoBehaviour), &MonoBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    // Runs before InitializeClassesAndMessages, so classes that a subclass registers join the
    // class and message setup that follows.
    RegisterMoreClasses();
    InitializeClassesAndMessages();
}

void SceneTest::TearDown()
{
    // Live objects are destroyed while class callbacks and the core still exist, and only then are
    // the classes and core torn down.
    DestroyEveryLiveObject();
    CallCleanupClassCallbacks();
    CleanupObjectCore();
    ConsoleCapture::Stop();
}

Transform* SceneTest::MakeTransform(const char* name, Transform* parent, bool active)
{
    Transform* transform = MakeGameObject(name, active)->QueryTransform();
    // Without a parent the transform stays a root; the result of SetParent is ignored here.
    if (parent != nullptr)
        transform->SetParent(parent);
    return transform;
}
