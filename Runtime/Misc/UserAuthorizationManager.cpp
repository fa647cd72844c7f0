// Permission requests: granting, the pending operation and the dialog object.
#include "Runtime/Misc/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameObjects/ComponentRequirements.h"
#include "Runtime/GameObjects/GameObject.h"
#include "Runtime/GameObjects/ObjectDestruction.h"

namespace
{
const int kAlreadyPendingLine = 69;
// Hidden in the hierarchy: the dialog is the engine's own object, not the game's.
const int kDialogHideFlags = 1;

GameObject* LookupGameObject(int instanceID)
{
    Object* object = Object::LookupObjectByInstanceID(instanceID);
    return object != nullptr && object->IsDerivedFrom(ClassID(GameObject)) ? static_cast<GameObject*>(object) : nullptr;
}
} // namespace

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_PendingOperation != nullptr)
    {
        m_PendingOperation->m_Answered = true;
        m_PendingOperation->CleanupCoroutineCallback();
        m_PendingOperation->Release();
        m_PendingOperation = nullptr;
    }
    if (GameObject* dialog = LookupGameObject(m_AuthorizationDialog))
        DestroyObjectImmediate(dialog);
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_RequestedModes != 0 || m_PendingOperation != nullptr)
    {
        ReportMessage("A RequestUserAuthorization is already pending.", 0, "", kAlreadyPendingLine, kModeError);
        return new UserAuthorizationManagerErrorOperation();
    }
    if (HasUserAuthorization(mode))
        return new UserAuthorizationManagerErrorOperation();

    m_RequestedModes = mode;
    m_PendingOperation = new UserAuthorizationManagerOperation();
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted)
{
    if (granted)
        m_AuthorizedModes |= m_RequestedModes;
    m_RequestedModes = 0;
    // Detached before the waiter runs, so that it may make the next request.
    UserAuthorizationManagerOperation* operation = m_PendingOperation;
    m_PendingOperation = nullptr;
    if (operation == nullptr)
        return;
    operation->m_Answered = true;
    operation->InvokeCoroutineCallback();
    operation->Release();
}

Component* UserAuthorizationManager::GetAuthorizationDialog()
{
    GameObject* dialog = LookupGameObject(m_AuthorizationDialog);
    if (m_RequestedModes == 0)
    {
        m_AuthorizationDialog = 0;
        if (dialog != nullptr)
            DestroyObjectImmediate(dialog);
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = CreateGameObject("", {"Transform", "UserAuthorizationDialog"});
        // The dialog script's own code may have destroyed it.
        if (dialog == nullptr)
            return nullptr;
        m_AuthorizationDialog = dialog->GetInstanceID();
        dialog->SetHideFlags(kDialogHideFlags);
    }
    return dialog->QueryComponentExactClass(ClassID(MonoBehaviour));
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    // Never destroyed: its destructor would touch objects after the object core has shut down at exit.
    static UserAuthorizationManager* manager = new UserAuthorizationManager();
    return *manager;
}
