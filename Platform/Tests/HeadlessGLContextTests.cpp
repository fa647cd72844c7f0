// Headless OpenGL ES 2.0 on this machine: a GLSL ES 1.00 program draws a triangle that reads back as drawn.
#include "Platform/Linux/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
// Compiles one shader and, on failure, copies up to 1023 characters of its info log into log; on
// success log is left as it was, so a caller can only read an empty log as success if it was empty
// before the call. The shader is returned either way and the caller deletes it.
GLuint Compile(GLenum type, const char* source, std::string& log)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // Zero-filled so the text is terminated even when the driver writes no log.
        char buffer[1024] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log = buffer;
    }
    return shader;
}
} // namespace

TEST(HeadlessGL, TriangleReadsBackItsColour)
{
    HeadlessGLContext context;
    // Error() gives the reason when no context could be made, so the failure message says why.
    ASSERT_TRUE(context.Create(64, 64)) << context.Error();

    const char* vertexSource =
        "#version 100\n"
        "attribute vec2 a_position;\n"
        "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
    const char* fragmentSource =
        "#version 100\n"
        "precision mediump float;\n"
        "uniform vec4 u_color;\n"
        "void main() { gl_FragColor = u_color; }\n";
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    ASSERT_TRUE(log.empty()) << log;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    ASSERT_TRUE(log.empty()) << log;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Binds a_position to attribute 0 before linking, which is what lets the
    // glVertexAttribPointer(0, ...) call below feed it; a binding made after the link would only
    // apply at the next link.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    glViewport(0, 0, 64, 64);
    // The blue clear colour is what a pixel outside the triangle must read back as.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A triangle over the lower-left half of the target.
    const float vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "u_color"), 1.0f, 0.5f, 0.0f, 1.0f);
    // A client-side array read at draw time, so vertices must stay alive until glDrawArrays
    // returns.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Waits for rendering to complete so the error check and the read-back see the finished frame.
    glFinish();
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

    std::vector<unsigned char> pixels(64 * 64 * 4);
    // Rows come back bottom row first, so (8, 8) lies near the lower-left corner. The triangle
    // covers pixels with x + y below 64: (8, 8) gives 16 and is inside, (60, 60) gives 120 and is
    // outside.
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) { return &pixels[(y * 64 + x) * 4]; };
    const unsigned char* inside = at(8, 8);
    EXPECT_EQ(255, inside[0]);
    // 0.5 in an 8-bit channel falls between 127 and 128, so either passes.
    EXPECT_NEAR(128, inside[1], 1);
    EXPECT_EQ(0, inside[2]);
    const unsigned char* outside = at(60, 60);
    EXPECT_EQ(0, outside[0]);
    EXPECT_EQ(0, outside[1]);
    EXPECT_EQ(255, outside[2]);

    EXPECT_TRUE(HeadlessGLContext::HasGLExtension("GL_OES_depth_texture"));
    // A name that is only a prefix of a listed extension must not count as present.
    EXPECT_FALSE(HeadlessGLContext::HasGLExtension("GL_OES_depth"));
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}
