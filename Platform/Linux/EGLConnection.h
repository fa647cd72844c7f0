// The process's one EGL connection, shared by the display back end's files: the EGL display (surfaceless Mesa or
// on an X server), the configuration every context and window surface uses, and the X connection in window mode.
// Main thread only.
#pragma once

struct EGLConnection
{
    void* display = nullptr;  // EGLDisplay
    void* config = nullptr;   // EGLConfig
    void* xDisplay = nullptr; // Display*, window back end only
};

// The open connection, or null.
EGLConnection* GetEGLConnection();
