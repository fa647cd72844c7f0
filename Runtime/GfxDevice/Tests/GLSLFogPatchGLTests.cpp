// Fogged variants on the real driver: every variant of a small shader corpus compiles and links on Mesa's GLES
// (headless EGL), and the fog factor of each mode blends a drawn colour towards the fog colour as expected.
#include "Platform/Linux/HeadlessGLContext.h"
#include "Runtime/GfxDevice/GLSLFogPatch.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A vertex and fragment text pair; the name only labels failure messages.
struct ShaderPair
{
    const char* name;
    const char* vertex;
    const char* fragment;
};

// Each pair has a different text shape for the patch: version 100; no version, with precision
// inside #ifdef, CRLF endings and gl_FragData; 300 es writing the translated output array; 300 es
// with a declared output; and bodies whose brace follows code directly.
const ShaderPair kCorpus[] = {
    {"plain 1.00 colour",
     "#version 100\n"
     "attribute vec4 a_position;\n"
     "uniform lowp vec4 u_color;\n"
     "varying lowp vec4 v_color;\n"
     "void main()\n"
     "{\n"
     "    v_color = u_color;\n"
     "    gl_Position = a_position;\n"
     "}\n",
     "#version 100\n"
     "precision mediump float;\n"
     "varying lowp vec4 v_color;\n"
     "void main()\n"
     "{\n"
     "    gl_FragColor = v_color;\n"
     "}\n"},
    {"no version, conditional precision, texture, FragData",
     "#ifdef GL_ES\n"
     "precision highp float;\n"
     "#endif\n"
     "attribute vec4 a_position;\n"
     "attribute vec2 a_uv;\n"
     "varying mediump vec2 v_uv;\n"
     "varying lowp vec4 v_tint;\n"
     "uniform mat4 u_mvp;\n"
     "void main() {\n"
     "  v_uv = a_uv;\n"
     "  gl_Position = u_mvp * a_position;\r\n"
     "  v_tint = vec4(gl_Position.z);\r\n"
     "}\r\n",
     "#ifdef GL_ES\n"
     "precision mediump float;\n"
     "#endif\n"
     "uniform sampler2D u_tex;\n"
     "varying mediump vec2 v_uv;\n"
     "varying lowp vec4 v_tint;\n"
     "lowp vec4 shade(lowp vec4 c) { return c * v_tint; }\n"
     "void main() {\n"
     "  gl_FragData[0] = shade(texture2D(u_tex, v_uv));\n"
     "  gl_FragData[0].a = 1.0;\n"
     "}\n"},
    {"3.00 es with translated output",
     "#version 300 es\n"
     "in highp vec4 a_position;\n"
     "out lowp vec4 v_color;\n"
     "void main() {\n"
     "  gl_Position = a_position; v_color = vec4(1.0);\n"
     "}\n",
     "#version 300 es\n"
     "precision mediump float;\n"
     "in lowp vec4 v_color;\n"
     "out mediump vec4 _glesFragData[1];\n"
     "void main() {\n"
     "  _glesFragData[0] = v_color;\n"
     "}\n"},
    {"3.00 es with a declared output",
     "#version 300 es\n"
     "in highp vec4 a_position;\n"
     "void main() {\n"
     "  gl_Position = a_position;\n"
     "}\n",
     "#version 300 es\n"
     "precision mediump float;\n"
     "layout(location = 0) out mediump vec4 _glesFragColor;\n"
     "void main() {\n"
     "  _glesFragColor = vec4(0.1, 0.2, 0.3, 1.0);\n"
     "}\n"},
    {"brace right after code",
     "attribute vec4 a_position;\n"
     "void main(){gl_Position=a_position;\n}",
     "precision lowp float;\n"
     "void main(){gl_FragColor=vec4(0.2,0.4,0.6,1.0);}"},
};

// Returns the shader even when compiling fails; the failure shows only as the driver's log plus
// the source appended to log, which BuildProgram then checks.
GLuint CompileShader(GLenum type, const std::string& source, std::string& log)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log += std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buffer + "\n" + source;
    }
    return shader;
}

// Builds a program and returns 0 with the driver's log when compiling or linking fails.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string& log)
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute 0 is bound to a_position before linking, so the quad can be fed through
    // glVertexAttribPointer(0, ...).
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    // Once they are attached and linked, deleting the shaders only flags them; GL frees them
    // together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A non-empty log means a shader failed to compile, so the build fails even when linking
    // succeeded; callers must therefore pass an empty log.
    if (!linked || !log.empty())
    {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
        log += std::string("link: ") + buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

class GLSLFogPatchGL : public ::testing::Test
{
protected:
    // Each test gets its own 16 x 16 headless context; a failed ASSERT here stops the test before
    // any GL call.
    void SetUp() override { ASSERT_TRUE(m_Context.Create(16, 16)) << m_Context.Error(); }
    HeadlessGLContext m_Context;
};
} // namespace

TEST_F(GLSLFogPatchGL, EveryVariantOfTheCorpusCompilesAndLinks)
{
    for (const ShaderPair& pair : kCorpus)
    {
        std::string log;
        // The unpatched pair must build first, so a later failure points at the patch and not at
        // the corpus text.
        GLuint original = BuildProgram(pair.vertex, pair.fragment, log);
        ASSERT_NE(original, 0u) << pair.name << " does not build unpatched: " << log;
        glDeleteProgram(original);

        // Modes 0 to 3, each with both colour placements, give eight variants per pair.
        for (int mode = 0; mode <= 3; ++mode)
        {
            for (bool colorInVertex : {false, true})
            {
                std::string vs = pair.vertex, fs = pair.fragment;
                // Every corpus text has the anchors the patch looks for, so it must never refuse
                // one.
                ASSERT_TRUE(PatchShaderForFog(vs, fs, mode, colorInVertex))
                    << pair.name << " mode " << mode << " colour in vertex " << colorInVertex;
                std::string buildLog;
                GLuint program = BuildProgram(vs, fs, buildLog);
                EXPECT_NE(program, 0u) << pair.name << " mode " << mode << " colour in vertex " << colorInVertex
                                       << "\n"
                                       << buildLog;
                if (program == 0)
                    continue;
                // Mode 0 computes no fog value, so the parameter uniform goes unused and GL may
                // report it inactive with location -1; the check is skipped there.
                if (mode != 0)
                {
                    EXPECT_GE(glGetUniformLocation(program, "_corvane_FogParams"), 0) << pair.name;
                    EXPECT_GE(glGetUniformLocation(program, "_corvane_FogColor"), 0) << pair.name;
                }
                glDeleteProgram(program);
            }
        }
    }
}

// A red quad at clip depth 0.5 under blue fog: every mode is set up for a known factor f, so the pixel must read
// back as red f and blue 1 - f in both variants.
TEST_F(GLSLFogPatchGL, FogBlendsTowardsTheFogColourByTheModesFactor)
{
    struct Case
    {
        int mode;
        float params[4];
        float factor;
    };
    // Each mode reads one part of the parameters: x for exp2, y for exp, and z and w as scale and
    // offset for linear; the parts a mode does not read are left zero.
    const Case cases[] = {
        {kFogPatchLinear, {0.0f, 0.0f, 1.0f, -0.25f}, 0.25f},   // 1 * 0.5 - 0.25
        {kFogPatchExp, {0.0f, 2.0f, 0.0f, 0.0f}, 0.5f},         // exp2(-(2 * 0.5))
        {kFogPatchExp2, {2.0f, 0.0f, 0.0f, 0.0f}, 0.5f},        // exp2(-(2 * 0.5)^2)
        {kFogPatchLinear, {0.0f, 0.0f, -4.0f, 0.0f}, 0.0f},     // clamped below
        {kFogPatchExp, {0.0f, -8.0f, 0.0f, 0.0f}, 1.0f},        // clamped above
    };
    // Four vertices of x, y, z, w with w 1 cover the whole viewport at z 0.5, so the vertex fog
    // computation sees gl_Position.z of 0.5.
    const float quad[] = {-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, 1, 0.5f, 1};

    for (const Case& c : cases)
    {
        for (bool colorInVertex : {false, true})
        {
            // The plain pair supplies the u_color uniform, which is set to red below.
            std::string vs = kCorpus[0].vertex, fs = kCorpus[0].fragment;
            ASSERT_TRUE(PatchShaderForFog(vs, fs, c.mode, colorInVertex));
            std::string log;
            GLuint program = BuildProgram(vs, fs, log);
            ASSERT_NE(program, 0u) << log;
            glUseProgram(program);
            glUniform4f(glGetUniformLocation(program, "u_color"), 1.0f, 0.0f, 0.0f, 1.0f);
            glUniform4fv(glGetUniformLocation(program, "_corvane_FogParams"), 1, c.params);
            glUniform4f(glGetUniformLocation(program, "_corvane_FogColor"), 0.0f, 0.0f, 1.0f, 1.0f);

            glViewport(0, 0, 16, 16);
            // Clearing to green lets the check for green 0 prove that the quad covered the sampled
            // pixel.
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // With no buffer bound, the attribute pointer is a client-side array that is read at
            // draw time.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
            glEnableVertexAttribArray(0);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

            unsigned char pixel[4] = {};
            // Reads the centre pixel of the 16 x 16 target.
            glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // For factor 0.25, red is lround(63.75) = 64 and blue is 191; the tolerance of 2
            // allows for lowp varyings and byte rounding.
            const int red = int(std::lround(255.0f * c.factor));
            EXPECT_NEAR(pixel[0], red, 2) << "mode " << c.mode << " colour in vertex " << colorInVertex;
            EXPECT_NEAR(pixel[1], 0, 2);
            EXPECT_NEAR(pixel[2], 255 - red, 2) << "mode " << c.mode << " colour in vertex " << colorInVertex;
            EXPECT_NEAR(pixel[3], 255, 2);
            glDeleteProgram(program);
        }
    }
}
