// Shared fixture of the scene-graph tests: a fresh object core with the scene classes, a message handler, two
// recording component classes (one of them standing in as the script component, class 114), every console
// message recorded (ConsoleCapture), and helpers that build game objects with transforms.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/Transform.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/SceneObjects.h"

// A class ID free in the engine's table.
enum
{
    CLASS_RecordingComponent = 210,
};

struct SceneEvent
{
    std::string what;
    int instanceID;
    int value;
    bool operator==(const SceneEvent& o) const
    {
        return what == o.what && instanceID == o.instanceID && value == o.value;
    }
};
std::ostream& operator<<(std::ostream& out, const SceneEvent& e);

// Everything the recording components saw, in order.
std::vector<SceneEvent>& SceneLog();

// Handles "OnTransformChanged", "OnLayersChanged" and "OnDidAddComponent", and records every notification.
class RecordingComponent : public Component
{
    REGISTER_DERIVED_CLASS(RecordingComponent, Component)
  public:
    explicit RecordingComponent(MemoryLabel label, CreationMode mode = kCreateDefault) : Component(label, mode) {}

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivationMode mode) override;
    void OnWillDestroy() override;
    void OnGameObjectChanged(uint32_t mask) override;

    static void InitializeClass();
    // Run once from the next Deactivate.
    void (*onDeactivate)(RecordingComponent* self) = nullptr;
    // Run from every awake of every recording component (the fixture clears it).
    static inline void (*onAwake)(RecordingComponent* self, AwakeMode mode) = nullptr;
};

// Stands in for the script component: activation wakes it last.
class MonoBehaviour : public RecordingComponent
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, RecordingComponent)
  public:
    explicit MonoBehaviour(MemoryLabel label, CreationMode mode = kCreateDefault) : RecordingComponent(label, mode) {}
};

class SceneTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Registers the callbacks of further classes (stand-ins) before the classes are initialised.
    virtual void RegisterMoreClasses() {}

    // The Transform of a new game object (MakeGameObject), under the parent when one is given.
    Transform* MakeTransform(const char* name, Transform* parent = nullptr, bool active = true);
    template <class T> T* AddComponent(GameObject& gameObject)
    {
        return static_cast<T*>(gameObject.ProduceComponent(T::GetClassIDStatic()));
    }
};
