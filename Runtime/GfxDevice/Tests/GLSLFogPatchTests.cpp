// The fogged-variant text patch: exact inserted texts, anchors, output-name choice and the failure cases.
#include "Runtime/GfxDevice/GLSLFogPatch.h"

#include <gtest/gtest.h>

namespace
{
// Smallest vertex text: a version line, and gl_Position assigned in one statement with more text
// after it.
const char kVertex[] =
    "#version 100\n"
    "attribute vec4 a_position;\n"
    "void main() {\n"
    "  gl_Position = a_position;\n"
    "}\n";
// Smallest fragment text: a version line, a precision line and one gl_FragColor write.
const char kFragment[] =
    "#version 100\n"
    "precision mediump float;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(1.0);\n"
    "}\n";
} // namespace

// With colour in the fragment, the vertex gets the parameter uniform and a float fog varying right
// after the version line, and the factor right after the gl_Position statement; the fragment
// writes to a local _patchFragColor declared first in main, then mixes and stores it just before
// the closing brace.
TEST(GLSLFogPatch, LinearColourInFragmentProducesExactTexts)
{
    std::string vs = kVertex, fs = kFragment;
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, false));
    EXPECT_EQ(vs,
              "#version 100\n"
              "uniform highp vec4 _corvane_FogParams;\nvarying lowp float _corvane_FogVar;\n"
              "attribute vec4 a_position;\n"
              "void main() {\n"
              "  gl_Position = a_position;\n"
              "  _corvane_FogVar = clamp (_corvane_FogParams.z * gl_Position.z + _corvane_FogParams.w, 0.0, 1.0);\n"
              "}\n");
    EXPECT_EQ(fs,
              "#version 100\n"
              "uniform lowp vec4 _corvane_FogColor;\nvarying lowp float _corvane_FogVar;\n"
              "precision mediump float;\n"
              "void main() {\n"
              "lowp vec4 _patchFragColor;\n"
              "\n"
              "  _patchFragColor = vec4(1.0);"
              "\n  _patchFragColor.rgb = mix (_corvane_FogColor.rgb, _patchFragColor.rgb, _corvane_FogVar); "
              "gl_FragColor = _patchFragColor;\n"
              "\n}\n");
}

// With colour in the vertex, the blend is split: the vertex computes the factor as a vec4 with
// alpha 1 along with the premultiplied fog colour, so the fragment only does colour * factor +
// premul, which is the mix with alpha kept. Exp2 squares the scaled depth before exp2.
TEST(GLSLFogPatch, ExpSquaredColourInVertexProducesExactTexts)
{
    std::string vs = kVertex, fs = kFragment;
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchExp2, true));
    EXPECT_EQ(vs,
              "#version 100\n"
              "uniform highp vec4 _corvane_FogParams;\nuniform lowp vec4 _corvane_FogColor;\n"
              "varying lowp vec4 _corvane_FogColorPreMul;\nvarying lowp vec4 _corvane_FogVar;\n"
              "attribute vec4 a_position;\n"
              "void main() {\n"
              "  gl_Position = a_position;\n"
              "  float _patchFog = _corvane_FogParams.x * gl_Position.z;\n"
              "  _patchFog = _patchFog * _patchFog;\n"
              "  _corvane_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _corvane_FogVar.a = 1.0;\n"
              "  _corvane_FogColorPreMul = _corvane_FogColor * (vec4(1.0)-_corvane_FogVar);\n"
              "}\n");
    EXPECT_EQ(fs,
              "#version 100\n"
              "varying lowp vec4 _corvane_FogColorPreMul;\nvarying lowp vec4 _corvane_FogVar;\n"
              "precision mediump float;\n"
              "void main() {\n"
              "lowp vec4 _patchFragColor;\n"
              "\n"
              "  _patchFragColor = vec4(1.0);"
              "\n  gl_FragColor = _patchFragColor * _corvane_FogVar + _corvane_FogColorPreMul;\n"
              "\n}\n");
}

// Exp scales depth by the y parameter and does not square it.
TEST(GLSLFogPatch, ExpModeComputesFromSecondParameter)
{
    std::string vs = kVertex, fs = kFragment;
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchExp, false));
    EXPECT_NE(vs.find("  gl_Position = a_position;\n"
                      "  float _patchFog = _corvane_FogParams.y * gl_Position.z;\n"
                      "  _corvane_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n}"),
              std::string::npos)
        << vs;
}

TEST(GLSLFogPatch, UnknownFogModeAddsDeclarationsAndBlendButNoVertexComputation)
{
    // For these values, which are not fog modes, the declarations and blend still go in but the
    // fog varying is never written.
    for (int mode : {0, 4, -1})
    {
        std::string vs = kVertex, fs = kFragment;
        ASSERT_TRUE(PatchShaderForFog(vs, fs, mode, false)) << mode;
        EXPECT_NE(vs.find("varying lowp float _corvane_FogVar;"), std::string::npos);
        EXPECT_EQ(vs.find("_corvane_FogVar ="), std::string::npos) << mode;
        EXPECT_NE(fs.find("mix (_corvane_FogColor.rgb"), std::string::npos);
    }
}

TEST(GLSLFogPatch, VersionOfTheChosenTextSelectsInOut)
{
    // 300 es texts, used to see which text's version decides between in and out and varying.
    const std::string vs300 = "#version 300 es\nin vec4 p;\nvoid main() {\n  gl_Position = p;\n}\n";
    const std::string fs300 = "#version 300 es\nprecision mediump float;\nout mediump vec4 _glesFragData[1];\n"
                              "void main() {\n  _glesFragData[0] = vec4(1.0);\n}\n";
    struct Case
    {
        std::string vs, fs;
        bool colorInVertex;
        const char* expectedVertexVarying;
        const char* expectedFragmentVarying;
    };
    // in and out are used when the chosen text opens with a version directive of 150 or more;
    // spaces may come before and after the '#'.
    const Case cases[] = {
        {vs300, fs300, false, "out lowp float _corvane_FogVar;", "in lowp float _corvane_FogVar;"},
        {vs300, fs300, true, "out lowp vec4 _corvane_FogVar;", "in lowp vec4 _corvane_FogVar;"},
        // The version is read from the vertex text for colour-in-vertex and from the fragment text otherwise.
        {kVertex, fs300, false, "out lowp float _corvane_FogVar;", "in lowp float _corvane_FogVar;"},
        {kVertex, fs300, true, "varying lowp vec4 _corvane_FogVar;", "varying lowp vec4 _corvane_FogVar;"},
        {"  # version 150\nvoid main(){gl_Position=vec4(0.0);\n}", kFragment, true, "out lowp vec4 _corvane_FogVar;",
         "in lowp vec4 _corvane_FogVar;"},
        // A directive that is not first, or a version below 150, keeps "varying".
        {"// comment\n#version 300 es\nvoid main(){gl_Position=vec4(0.0);\n}", kFragment, true,
         "varying lowp vec4 _corvane_FogVar;", "varying lowp vec4 _corvane_FogVar;"},
        {"#version 140\nvoid main(){gl_Position=vec4(0.0);\n}", kFragment, true, "varying lowp vec4 _corvane_FogVar;",
         "varying lowp vec4 _corvane_FogVar;"},
    };
    for (const Case& c : cases)
    {
        std::string vs = c.vs, fs = c.fs;
        ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, c.colorInVertex)) << c.vs;
        EXPECT_NE(vs.find(c.expectedVertexVarying), std::string::npos) << vs;
        EXPECT_NE(fs.find(c.expectedFragmentVarying), std::string::npos) << fs;
    }
}

TEST(GLSLFogPatch, DeclarationsFollowEveryLeadingDirective)
{
    std::string vs = "\n  #version 100\r\n\t#define X 1\n#ifdef GL_ES\nprecision highp float;\n#endif\n"
                     "void main() { gl_Position = vec4(0.0);\n}\n";
    std::string fs = kFragment;
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, false));
    // The declarations go after the last line of the leading directive run, here inside #ifdef
    // GL_ES, and before the first line that is not a directive; a blank first line, CRLF and tab
    // indents don't end the run.
    EXPECT_TRUE(vs.starts_with("\n  #version 100\r\n\t#define X 1\n#ifdef GL_ES\n"
                               "uniform highp vec4 _corvane_FogParams;\nvarying lowp float _corvane_FogVar;\n"
                               "precision highp float;\n#endif\n"))
        << vs;
}

TEST(GLSLFogPatch, FragDataTakesPrecedenceOverFragColor)
{
    std::string vs = kVertex;
    std::string fs = "void main() {\n  gl_FragColor = vec4(0.5);\n  gl_FragData[0] = gl_FragData[0] + vec4(1.0);\n}";
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, true));
    // When both outputs appear, only gl_FragData[0] becomes the local colour, reads of it
    // included, and the gl_FragColor write is left as it is.
    EXPECT_NE(fs.find("  gl_FragColor = vec4(0.5);\n  _patchFragColor = _patchFragColor + vec4(1.0);"),
              std::string::npos)
        << fs;
    // The blend then stores into gl_FragData[0].
    EXPECT_NE(fs.find("\n  gl_FragData[0] = _patchFragColor * _corvane_FogVar + _corvane_FogColorPreMul;\n\n}"),
              std::string::npos)
        << fs;
}

TEST(GLSLFogPatch, TranslatedOutputNamesAreFoundLast)
{
    std::string vs = kVertex;
    // Neither gl_ output appears, so the translated name _glesFragColor is the one replaced.
    std::string fs = "void main() {\n  _glesFragColor = vec4(0.5);\n}\n";
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, false));
    EXPECT_NE(fs.find("_glesFragColor = _patchFragColor;\n\n}"), std::string::npos) << fs;
}

TEST(GLSLFogPatch, DeclaredOutputKeepsItsDeclaration)
{
    std::string vs = "#version 300 es\nin vec4 p;\nvoid main() {\n  gl_Position = p;\n}\n";
    std::string fs = "#version 300 es\n"
                     "precision mediump float;\n"
                     "// written out at the end\n"
                     "layout(location = 0) out mediump vec4 _glesFragColor;\n"
                     "void main() {\n"
                     "  // write out the colour\n"
                     "  _glesFragColor = vec4(0.5);\n"
                     "}\n";
    // The output's declaration stays, and both comments containing 'out' pass through unchanged;
    // only the write in main becomes _patchFragColor, and the value is copied back at the end.
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, false));
    EXPECT_NE(fs.find("layout(location = 0) out mediump vec4 _glesFragColor;\n"), std::string::npos) << fs;
    EXPECT_NE(fs.find("  // write out the colour\n  _patchFragColor = vec4(0.5);"), std::string::npos) << fs;
    EXPECT_NE(fs.find("_glesFragColor = _patchFragColor;\n\n}"), std::string::npos) << fs;
}

TEST(GLSLFogPatch, MissingAnchorsFail)
{
    struct Case
    {
        const char* what;
        const char* vs;
        const char* fs;
    };
    // Each text lacks one anchor: in the vertex, the gl_Position statement, its ';' or something
    // other than line breaks after it; in the fragment, a known output, main, a '{' after it or a
    // closing '}'.
    const Case cases[] = {
        {"no gl_Position", "void main() { }\n", kFragment},
        {"no ';' after gl_Position", "void main() { gl_Position = vec4(0.0) }\n", kFragment},
        {"only line breaks after the statement", "void main() { gl_Position = vec4(0.0);\r\n\n", kFragment},
        {"text ends at the ';'", "void main() { gl_Position = vec4(0.0);", kFragment},
        {"no fragment output", kVertex, "void main() { discard; }\n"},
        {"no main in the fragment text", kVertex, "gl_FragColor\n"},
        {"no body after main", kVertex, "void main() gl_FragColor;"},
        {"no closing brace", kVertex, "void main() { gl_FragColor = vec4(1.0);"},
    };
    for (const Case& c : cases)
    {
        std::string vs = c.vs, fs = c.fs;
        EXPECT_FALSE(PatchShaderForFog(vs, fs, kFogPatchLinear, false)) << c.what;
    }
}

TEST(GLSLFogPatch, ClosingBraceRightAfterCodeKeepsTheLastStatementIntact)
{
    std::string vs = kVertex;
    // The '}' follows the ';' directly, and there is no directive and no line break.
    std::string fs = "void main() { gl_FragColor = vec4(1.0);}";
    ASSERT_TRUE(PatchShaderForFog(vs, fs, kFogPatchLinear, true));
    // With no directive the declarations go at the very start, and a line break goes before the
    // blend, so the last statement keeps its ';' and the '}' stays last.
    EXPECT_EQ(fs, "varying lowp vec4 _corvane_FogColorPreMul;\nvarying lowp vec4 _corvane_FogVar;\n"
                      "void main() {\nlowp vec4 _patchFragColor;\n _patchFragColor = vec4(1.0);"
                      "\n  gl_FragColor = _patchFragColor * _corvane_FogVar + _corvane_FogColorPreMul;\n}");
}

TEST(GLSLFogPatch, RoomForFogVaryingsCountsVaryingDeclarations)
{
    // Builds count varying declarations followed by a comment whose 'varyingX' must not be
    // counted.
    auto textWith = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "varying vec4 v" + std::to_string(i) + ";\n";
        return text + "// varyingX is not a declaration\n";
    };
    // The fog variant needs two more varyings: 6 + 2 fits a limit of 8 and 7 + 2 does not, and
    // with none declared a limit of 2 fits and 1 does not. Had 'varyingX' counted, the first case
    // would be 7 + 2 and fail.
    EXPECT_TRUE(HasRoomForFogVaryings(textWith(6), 8));
    EXPECT_FALSE(HasRoomForFogVaryings(textWith(7), 8));
    EXPECT_TRUE(HasRoomForFogVaryings("", 2));
    EXPECT_FALSE(HasRoomForFogVaryings("", 1));
}

TEST(GLSLFogPatch, ArrayUniformsAreRecognisedBySizeOrIndexSuffix)
{
    struct Case
    {
        const char* name;
        int size;
        bool expected;
        bool expectedSuffix;
    };
    // An array is a size above 1 or a name ending in '[0]' with something before it; '_M[1]' has
    // another index and '[0]' alone has no name, so neither counts.
    const Case cases[] = {
        {"_Lights[0]", 1, true, true}, {"_Color", 1, false, false}, {"_Color", 4, true, false},
        {"a[0]", 1, true, true},       {"[0]", 1, false, false},    {"_M[1]", 1, false, false},
    };
    for (const Case& c : cases)
    {
        // suffix starts at the opposite of the expected value, so the check proves the call writes
        // it every time, false included.
        bool suffix = !c.expectedSuffix;
        EXPECT_EQ(IsArrayUniform(c.name, std::char_traits<char>::length(c.name), c.size, suffix), c.expected) << c.name;
        EXPECT_EQ(suffix, c.expectedSuffix) << c.name;
    }
}
