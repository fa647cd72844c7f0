// Permission requests from scripts for the camera and the microphone: which permissions are granted, the operation
// a script waits on while a request is pending, and the dialog object the GUI shows meanwhile. Both permissions are
// granted from the start on this system, so requests for them finish at once. Main thread only.
#pragma once

#include "Runtime/Settings/AsyncOperation.h"

class Component;

// Bits of an authorization mode.
enum UserAuthorization
{
    kUserAuthorizationWebCam = 0x1,
    kUserAuthorizationMicrophone = 0x2,
};

class UserAuthorizationManager
{
  public:
    // The operation of a pending request: done once that request has been answered.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
      public:
        bool IsDone() override { return m_Answered; }
        float GetProgress() override { return 0.0f; }

      private:
        friend class UserAuthorizationManager;
        bool m_Answered = false;
    };
    // The answer to a request that needs no waiting (granted already, or refused because another one is pending).
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
      public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }
    };

    UserAuthorizationManager() = default;
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;
    // Answers a pending request as refused (its waiter is dropped, not called) and destroys the dialog object.
    ~UserAuthorizationManager();

    // A new operation for the caller, who owns one reference. A second request while one is pending is logged and
    // answered with a finished operation, as is a request for permissions granted already.
    AsyncOperation* RequestUserAuthorization(int mode);
    // Whether every bit of the mode is granted.
    bool HasUserAuthorization(int mode) const { return (m_AuthorizedModes & mode) == mode; }
    // Finishes the pending request: when granted its modes join the granted ones; the waiting coroutine runs.
    void ReplyToUserAuthorizationRequest(bool granted);
    // The modes of the pending request, 0 when none is pending.
    int GetUserAuthorizationRequestMode() const { return m_RequestedModes; }
    // While a request is pending: the dialog object's script component, the object made on the first call. With
    // none pending: null, and the dialog object is destroyed.
    Component* GetAuthorizationDialog();

  private:
    int m_AuthorizedModes = kUserAuthorizationWebCam | kUserAuthorizationMicrophone;
    int m_RequestedModes = 0;
    // The manager's reference to the pending request's operation.
    UserAuthorizationManagerOperation* m_PendingOperation = nullptr;
    // Instance ID of the dialog game object, 0 when none.
    int m_AuthorizationDialog = 0;
};

// The process-wide manager.
UserAuthorizationManager& GetUserAuthorizationManager();
