/*
 * Holds one pointer for each module interface declared in the header and hands it out through
 * plain getters and setters. Each pointer starts null and stays null until its module calls the
 * setter. A setter stores the new value without checking it or freeing the old one. The 2D physics
 * pointer has external linkage so that its users can read it directly; the other pointers stay
 * local to this file.
 */
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace
{
IPhysics* g_IPhysics = nullptr;
IRaycast* g_IRaycast = nullptr;
ITerrainManager* g_ITerrainManager = nullptr;
IAudio* g_IAudio = nullptr;
IAnimation* g_IAnimation = nullptr;
IAnimationStateNetworkProvider* g_IAnimationStateNetworkProvider = nullptr;
} // namespace

IPhysics2D* g_IPhysics2D = nullptr;

IPhysics* GetIPhysics() { return g_IPhysics; }
void SetIPhysics(IPhysics* physics) { g_IPhysics = physics; }
IRaycast* GetIRaycast() { return g_IRaycast; }
void SetIRaycast(IRaycast* raycast) { g_IRaycast = raycast; }
void SetIPhysics2D(IPhysics2D* physics) { g_IPhysics2D = physics; }
ITerrainManager* GetITerrainManager() { return g_ITerrainManager; }
void SetITerrainManager(ITerrainManager* manager) { g_ITerrainManager = manager; }
IAudio* GetIAudio() { return g_IAudio; }
void SetIAudio(IAudio* audio) { g_IAudio = audio; }
IAnimation* GetIAnimation() { return g_IAnimation; }
void SetIAnimation(IAnimation* animation) { g_IAnimation = animation; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return g_IAnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { g_IAnimationStateNetworkProvider = provider; }
