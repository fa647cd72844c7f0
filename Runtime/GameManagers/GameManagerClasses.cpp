// Start-up registration of the manager classes.
#include "Runtime/GameManagers/GameManagerClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/TagManager.h"

void RegisterGameManagerClasses()
{
    // Each entry passes only the class's registration function and leaves the other three
    // callbacks null. The bases come before TagManager, although each registration would also
    // register a missing base.
    RegisterClassCallbacks(ClassID(GameManager), &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(LevelGameManager), &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(GlobalGameManager), &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(TagManager), &TagManager::RegisterClass, nullptr, nullptr, nullptr);
}
