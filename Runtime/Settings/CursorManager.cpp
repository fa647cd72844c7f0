/*
 * Keeps one cursor record per process, created lazily. Instance makes the record on first use.
 * DestroyInstance frees it and clears the pointer, so a later Instance starts fresh. A clean-up
 * callback registered during static initialisation destroys the record at engine clean-up.
 */
#include "Runtime/Settings/CursorManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/RegistrationTables.h"

namespace
{
CursorManager* gCursorManager = nullptr;

void CleanupCursorManager()
{
    CursorManager::Cleanup();
}
// Deleted with the engine's other process-wide records at clean-up.
const void* gCursorRegistration = RegisterInitializeAndCleanupCallbacks(nullptr, nullptr, &CleanupCursorManager, 0);
} // namespace

CursorManager& CursorManager::Instance()
{
    if (gCursorManager == nullptr)
        gCursorManager = new CursorManager();
    return *gCursorManager;
}

void CursorManager::DestroyInstance()
{
    // The table's nodes go with the instance.
    delete gCursorManager;
    gCursorManager = nullptr;
}

void CursorManager::Cleanup()
{
    DestroyInstance();
}

bool CursorManager::HasInstance()
{
    return gCursorManager != nullptr;
}

void CursorManager::SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    // Called before the null check, so even a null texture leaves a record in existence.
    CursorManager& manager = Instance();
    if (texture == nullptr)
        return;
    Cursor cursor;
    cursor.textureInstanceID = texture->GetInstanceID();
    cursor.hotspotX = hotspotX;
    cursor.hotspotY = hotspotY;
    manager.m_Default = cursor;
    manager.m_Current = cursor;
    manager.m_Changed = true;
}
