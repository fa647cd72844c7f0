// Optional engine modules publish their abstract interface here at start-up; callers test for null.
// The registry never owns the objects: each module frees its implementation and clears the pointer.
// Registration happens on the main thread at start-up and shut-down; in between the pointers are only read.
#pragma once

#include "Runtime/Core/Utilities/NonCopyable.h"

// The operations of each interface are declared by the module that implements it.
class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() {}
};

class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() {}
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
};

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
};

// What the engine's frame, pause and level loading ask of the audio module; each does nothing until the module
// overrides it.
class IAudio
{
public:
    virtual ~IAudio() {}
    // Pauses (true) or resumes (false) all sound with the engine.
    virtual void SetPause(bool pause) { (void)pause; }
    // Once per fixed step, before the scripts' FixedUpdate.
    virtual void FixedUpdate() {}
    // Once per frame, after the scripts' LateUpdate.
    virtual void Update() {}
    // Once per frame while the graphics device can render: video textures take their next frame.
    virtual void UpdateVideoTextures() {}
    // A level was loaded: video textures pause.
    virtual void PauseVideoTextures() {}
    // The application quits: video textures stop.
    virtual void StopVideoTextures() {}
};

class IAnimation : public NonCopyable
{
public:
    virtual ~IAnimation() {}
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
};

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);
// The 2D physics interface is read directly by its users.
extern IPhysics2D* g_IPhysics2D;
void SetIPhysics2D(IPhysics2D* physics);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* manager);
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
