// The extension function table on llvmpipe: an entry is set exactly when its extension is advertised, the vendor
// multisample and alpha-test entries of other GPUs stay null, and the set entries are callable.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include "Platform/Linux/DisplayBackend.h"
#include "Platform/Linux/HeadlessGLContext.h"
#include "Runtime/GfxDevice/GLESExtensionEntryPoints.h"

TEST(GLESExtensionEntryPoints, EachEntryIsSetExactlyWhenItsExtensionIsAdvertised)
{
    HeadlessGLContext context;
    ASSERT_TRUE(context.Create(16, 16)) << context.Error();
    GLESExtensionEntryPoints table;
    LoadGLESExtensionEntryPoints(table);
    void* const* slots = reinterpret_cast<void* const*>(&table);
    const GLESExtensionEntry* entries = GetGLESExtensionEntries();
    int set = 0;
    for (int i = 0; i < kGLESExtensionEntryCount; ++i)
    {
        EXPECT_EQ(HasGLExtension(entries[i].extension), slots[i] != nullptr) << entries[i].function;
        set += slots[i] != nullptr;
    }
    // This GL has some of them, and hands out pointers for the absent ones too: the check is what keeps them null.
    EXPECT_GT(set, 0);
    EXPECT_NE(nullptr, GetGLProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    EXPECT_EQ(nullptr, table.glRenderbufferStorageMultisampleAPPLE);
    EXPECT_EQ(nullptr, table.glResolveMultisampleFramebufferAPPLE);
    EXPECT_EQ(nullptr, table.glRenderbufferStorageMultisampleIMG);
    EXPECT_EQ(nullptr, table.glFramebufferTexture2DMultisampleIMG);
    EXPECT_EQ(nullptr, table.glAlphaFuncQCOM);
    ASSERT_NE(nullptr, table.glDiscardFramebufferEXT);

    // The discard entry works on a framebuffer of ours.
    GLuint framebuffer = 0, renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    const GLenum attachments[] = {GL_COLOR_ATTACHMENT0};
    reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(table.glDiscardFramebufferEXT)(GL_FRAMEBUFFER, 1, attachments);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}
