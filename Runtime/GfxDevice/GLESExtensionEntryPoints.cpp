// The extension function table and its lookup.
#include "Runtime/GfxDevice/GLESExtensionEntryPoints.h"

#include "Platform/Linux/DisplayBackend.h"
#include "Platform/Linux/ProgramSymbols.h"

namespace
{
// Entry i fills the i-th field of GLESExtensionEntryPoints, so this list must follow that struct's
// field order. Adding a function means adding a field at the same position and raising
// kGLESExtensionEntryCount. The array is sized by that count, so extra initializers fail to
// compile.
const GLESExtensionEntry kEntries[kGLESExtensionEntryCount] = {
    {"glPushGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glPopGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glDiscardFramebufferEXT", "GL_EXT_discard_framebuffer"},
    {"glGenQueriesEXT", "GL_EXT_occlusion_query_boolean"},
    {"glDeleteQueriesEXT", "GL_EXT_occlusion_query_boolean"},
    {"glGetQueryObjectuivEXT", "GL_EXT_occlusion_query_boolean"},
    {"glGetProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glMapBufferOES", "GL_OES_mapbuffer"},
    {"glUnmapBufferOES", "GL_OES_mapbuffer"},
    {"glMapBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glDrawBuffersNV", "GL_NV_draw_buffers"},
    {"glQueryCounterNV", "GL_NV_timer_query"},
    {"glGetQueryObjectui64vNV", "GL_NV_timer_query"},
    {"glAlphaFuncQCOM", "GL_QCOM_alpha_test"},
};
} // namespace

const GLESExtensionEntry* GetGLESExtensionEntries()
{
    // The table is static and lives for the whole program; kGLESExtensionEntryCount gives its
    // length.
    return kEntries;
}

void LoadGLESExtensionEntryPoints(GLESExtensionEntryPoints& table)
{
    // Treats the struct as an array of pointer slots laid out in declaration order. The
    // static_assert below ties the struct's size to the entry count.
    void** slots = reinterpret_cast<void**>(&table);
    static_assert(sizeof(GLESExtensionEntryPoints) == kGLESExtensionEntryCount * sizeof(void*),
                  "one table slot per entry");
    for (int i = 0; i < kGLESExtensionEntryCount; ++i)
    {
        // A symbol the program exports is only trusted where its extension is there to back it: the GL library
        // exports every function it knows, advertised or not.
        const bool advertised = HasGLExtension(kEntries[i].extension);
        // Starts null, so an unadvertised extension leaves its slot null even when the table held
        // a pointer from an earlier call.
        void* function = nullptr;
        if (advertised)
        {
            function = LookUpProgramSymbol(kEntries[i].function);
            // The GL's lookup is asked only when the program does not export the name. If both
            // return null, the slot stays null.
            if (function == nullptr)
                function = GetGLProcAddress(kEntries[i].function);
        }
        // Every slot is written, so a second call replaces all earlier pointers rather than
        // keeping stale ones.
        slots[i] = function;
    }
}
