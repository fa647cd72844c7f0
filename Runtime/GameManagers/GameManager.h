// The three manager base classes: GameManager, and below it LevelGameManager (replaced with every level) and
// GlobalGameManager (read once from "mainData", alive for the whole run). None adds serialized fields.
#pragma once

#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GameManager, Object)
public:
    explicit GameManager(MemoryLabel label, CreationMode mode = kCreateDefault) : Object(label, mode) {}
    // Empties every manager-context slot that still holds this manager, so the context never points at a
    // destroyed one.
    ~GameManager() override;

    // Called on the network managers (context slots 13 and 14) when the application pauses or quits.
    virtual void NetworkReset() {}
    // Called on the network managers every frame after the scripts' Update.
    virtual void NetworkUpdate() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(LevelGameManager, GameManager)
public:
    explicit LevelGameManager(MemoryLabel label, CreationMode mode = kCreateDefault) : GameManager(label, mode) {}
    ~LevelGameManager() override {}

    // Managers carry no name of their own: they answer their concrete class's name.
    const char* GetName() const override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GlobalGameManager, GameManager)
public:
    explicit GlobalGameManager(MemoryLabel label, CreationMode mode = kCreateDefault) : GameManager(label, mode) {}
    ~GlobalGameManager() override {}

    const char* GetName() const override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

// Registers the three base classes with the class registry (bases first). Each class's own registration
// function also registers a missing base, so concrete managers may simply call theirs.
void RegisterGameManagerBaseClasses();
