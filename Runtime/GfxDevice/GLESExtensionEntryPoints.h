// The OpenGL ES extension functions the device calls, looked up by name once when it reads its capabilities. A null
// entry means the function is absent and the features that need it stay off.
#pragma once

struct GLESExtensionEntryPoints
{
    void* glPushGroupMarkerEXT = nullptr;
    void* glPopGroupMarkerEXT = nullptr;
    void* glDiscardFramebufferEXT = nullptr;
    void* glGenQueriesEXT = nullptr;
    void* glDeleteQueriesEXT = nullptr;
    void* glGetQueryObjectuivEXT = nullptr;
    void* glGetProgramBinaryOES = nullptr;
    void* glProgramBinaryOES = nullptr;
    void* glMapBufferOES = nullptr;
    void* glUnmapBufferOES = nullptr;
    void* glMapBufferRangeEXT = nullptr;
    void* glFlushMappedBufferRangeEXT = nullptr;
    void* glRenderbufferStorageMultisampleAPPLE = nullptr;
    void* glResolveMultisampleFramebufferAPPLE = nullptr;
    void* glRenderbufferStorageMultisampleIMG = nullptr;
    void* glFramebufferTexture2DMultisampleIMG = nullptr;
    void* glRenderbufferStorageMultisampleEXT = nullptr;
    void* glFramebufferTexture2DMultisampleEXT = nullptr;
    void* glDrawBuffersNV = nullptr;
    void* glQueryCounterNV = nullptr;
    void* glGetQueryObjectui64vNV = nullptr;
    void* glAlphaFuncQCOM = nullptr;
};

// The table's entries in order: the function's name and the extension that brings it.
struct GLESExtensionEntry
{
    const char* function;
    const char* extension;
};
enum
{
    kGLESExtensionEntryCount = 22
};
const GLESExtensionEntry* GetGLESExtensionEntries();

// Fills every entry with a context current: the running program's own symbol first (linked GL libraries export
// many), else the GL's entry point, but only when the extension is advertised (the GL hands out pointers for absent
// extensions too, which must not be called). Otherwise null.
void LoadGLESExtensionEntryPoints(GLESExtensionEntryPoints& table);
