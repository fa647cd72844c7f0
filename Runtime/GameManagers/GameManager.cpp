// Registration and lifetime of the manager base classes.
#include "Runtime/GameManagers/GameManager.h"

#include "Runtime/GameManagers/ManagerContext.h"

// Each class registered here has no serialized fields of its own.
IMPLEMENT_ABSTRACT_CLASS(GameManager)
IMPLEMENT_ABSTRACT_CLASS(LevelGameManager)
IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager)

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        // Every matching slot is cleared, not only the first, so a manager held in several slots
        // leaves none pointing at freed memory.
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
    }
}

const char* LevelGameManager::GetName() const
{
    // Answers the concrete class's registered name.
    return Object::ClassIDToString(GetClassID()).c_str();
}

const char* GlobalGameManager::GetName() const
{
    return Object::ClassIDToString(GetClassID()).c_str();
}

void RegisterGameManagerBaseClasses()
{
    // GameManager is registered through these two calls, since each registration also registers a
    // missing base.
    LevelGameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
}
