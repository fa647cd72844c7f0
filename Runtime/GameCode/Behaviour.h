// Behaviour: a component that can be switched on and off. While it is enabled and its game object is active in the
// hierarchy it is "added": it has joined whatever per-frame list its class uses (the behaviour managers for
// scripts, a camera list, an audio list ...). Concrete classes say which lists through AddToManager and
// RemoveFromManager. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/GameObjects/Component.h"

class Behaviour : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Behaviour(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~Behaviour() override;

    // The Component step, then joins or leaves the lists according to the game object's active state.
    void AwakeAfterLoad(AwakeMode mode) override;
    // The game object stopped being active, or this behaviour or its hierarchy is being destroyed: leave the lists.
    void Deactivate(DeactivationMode mode) override;

    // The behaviour managers' operations; empty in the base.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Stores the switch and joins or leaves the lists; the current value does nothing at all.
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    // Whether the behaviour has joined its lists (and not yet left them).
    bool IsAddedToManager() const { return m_IsAdded; }

    // Joins the lists when active and enabled, leaves them otherwise. The added flag changes before the virtual
    // call, so a nested call from inside AddToManager or RemoveFromManager sees the new state.
    void UpdateEnabledState(bool active);

    // Class callbacks: the initialise callback makes the four behaviour managers, the clean-up frees them.
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Join or leave the class's per-frame list(s).
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // The enabled switch as files store it (one byte). Concrete classes choose the default; scripts use 1.
    uint8_t m_Enabled;

private:
    bool m_IsAdded;
};
