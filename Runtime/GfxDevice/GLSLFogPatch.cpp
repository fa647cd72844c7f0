// Text surgery that turns a GLSL program into its fogged variant; see GLSLFogPatch.h.
#include "Runtime/GfxDevice/GLSLFogPatch.h"

#include <cstdlib>

namespace
{
// The texts below are matched by the device's uniform look-ups and by shaders built elsewhere: keep them verbatim.
const char* const kVertexDeclarations[2][2] = {
    // varying / attribute era (below GLSL 150)
    {"uniform highp vec4 _corvane_FogParams;\nvarying lowp float _corvane_FogVar;\n",
     "uniform highp vec4 _corvane_FogParams;\nuniform lowp vec4 _corvane_FogColor;\n"
     "varying lowp vec4 _corvane_FogColorPreMul;\nvarying lowp vec4 _corvane_FogVar;\n"},
    // in / out era
    {"uniform highp vec4 _corvane_FogParams;\nout lowp float _corvane_FogVar;\n",
     "uniform highp vec4 _corvane_FogParams;\nuniform lowp vec4 _corvane_FogColor;\n"
     "out lowp vec4 _corvane_FogColorPreMul;\nout lowp vec4 _corvane_FogVar;\n"},
};

const char* const kFragmentDeclarations[2][2] = {
    {"uniform lowp vec4 _corvane_FogColor;\nvarying lowp float _corvane_FogVar;\n",
     "varying lowp vec4 _corvane_FogColorPreMul;\nvarying lowp vec4 _corvane_FogVar;\n"},
    {"uniform lowp vec4 _corvane_FogColor;\nin lowp float _corvane_FogVar;\n",
     "in lowp vec4 _corvane_FogColorPreMul;\nin lowp vec4 _corvane_FogVar;\n"},
};

// Indexed by [fog mode - 1][colour in vertex].
const char* const kVertexFogCode[3][2] = {
    {"  _corvane_FogVar = clamp (_corvane_FogParams.z * gl_Position.z + _corvane_FogParams.w, 0.0, 1.0);\n",
     "  _corvane_FogVar = vec4(clamp (_corvane_FogParams.z * gl_Position.z + _corvane_FogParams.w, 0.0, 1.0)); "
     "_corvane_FogVar.a = 1.0;\n"
     "  _corvane_FogColorPreMul = _corvane_FogColor * (vec4(1.0)-_corvane_FogVar);\n"},
    {"  float _patchFog = _corvane_FogParams.y * gl_Position.z;\n"
     "  _corvane_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _corvane_FogParams.y * gl_Position.z;\n"
     "  _corvane_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _corvane_FogVar.a = 1.0;\n"
     "  _corvane_FogColorPreMul = _corvane_FogColor * (vec4(1.0)-_corvane_FogVar);\n"},
    {"  float _patchFog = _corvane_FogParams.x * gl_Position.z;\n"
     "  _patchFog = _patchFog * _patchFog;\n"
     "  _corvane_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _corvane_FogParams.x * gl_Position.z;\n"
     "  _patchFog = _patchFog * _patchFog;\n"
     "  _corvane_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _corvane_FogVar.a = 1.0;\n"
     "  _corvane_FogColorPreMul = _corvane_FogColor * (vec4(1.0)-_corvane_FogVar);\n"},
};

// Searched in this order: multiple-render-target output first, then the single output, then the names that
// translated GLSL ES 3 shaders declare for them.
const char* const kFragmentOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};

const char kPatchFragColor[] = "_patchFragColor";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Declarations must follow "#version", "#extension" and the other directives, so they go after the leading block
// of white space and preprocessor lines.
size_t FindDeclarationPoint(const std::string& text)
{
    size_t pos = 0;
    for (;;)
    {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != '#')
            return pos;
        while (pos < text.size() && text[pos] != '\n')
            ++pos;
    }
}
bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when the name at position is declared there with the "out" qualifier: GLSL ES 3 shaders declare their
// output at global scope, so only text before main's body is considered, and the statement (back to the
// previous ';' or brace) must hold "out" as a word of its own outside comments.
bool IsOutputDeclaration(const std::string& text, size_t position, size_t mainBodyStart)
{
    if (position >= mainBodyStart)
        return false;
    size_t start = position;
    while (start > 0 && text[start - 1] != ';' && text[start - 1] != '{' && text[start - 1] != '}')
        --start;
    std::string statement;
    for (size_t i = start; i < position; ++i)
    {
        if (text.compare(i, 2, "//") == 0 || (text[i] == '#' && (i == 0 || text[i - 1] == '\n')))
        {
            while (i < position && text[i] != '\n')
                ++i;
            statement += ' ';
        }
        else if (text.compare(i, 2, "/*") == 0)
        {
            size_t close = text.find("*/", i + 2);
            i = (close == std::string::npos || close + 1 >= position) ? position : close + 1;
            statement += ' ';
        }
        else
        {
            statement += text[i];
        }
    }
    for (size_t word = statement.find("out"); word != std::string::npos; word = statement.find("out", word + 3))
    {
        const bool boundaryBefore = word == 0 || !IsIdentifierChar(statement[word - 1]);
        const bool boundaryAfter = word + 3 >= statement.size() || !IsIdentifierChar(statement[word + 3]);
        if (boundaryBefore && boundaryAfter)
            return true;
    }
    return false;
}
} // namespace

int GetGLSLVersion(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    if (pos >= text.size() || text[pos] != '#')
        return 0;
    ++pos;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    if (text.compare(pos, 7, "version") != 0)
        return 0;
    pos += 7;
    if (pos >= text.size() || !IsSpace(text[pos]))
        return 0;
    return std::atoi(text.c_str() + pos);
}

bool PatchShaderForFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool colorInVertex)
{
    const int variant = colorInVertex ? 1 : 0;
    const int version = GetGLSLVersion(colorInVertex ? vertexText : fragmentText);
    const int era = version < 150 ? 0 : 1;

    vertexText.insert(FindDeclarationPoint(vertexText), kVertexDeclarations[era][variant]);
    fragmentText.insert(FindDeclarationPoint(fragmentText), kFragmentDeclarations[era][variant]);

    // The fog factor is computed from the clip-space depth, so it goes right after the statement that writes it.
    size_t pos = vertexText.find("gl_Position");
    if (pos == std::string::npos)
        return false;
    pos = vertexText.find(';', pos);
    if (pos == std::string::npos)
        return false;
    ++pos;
    while (pos < vertexText.size() && (vertexText[pos] == '\n' || vertexText[pos] == '\r'))
        ++pos;
    if (pos >= vertexText.size())
        return false;
    if (fogMode >= kFogPatchLinear && fogMode <= kFogPatchExp2)
        vertexText.insert(pos, kVertexFogCode[fogMode - 1][variant]);

    const char* output = nullptr;
    for (const char* candidate : kFragmentOutputs)
    {
        if (fragmentText.find(candidate) != std::string::npos)
        {
            output = candidate;
            break;
        }
    }
    if (output == nullptr)
        return false;

    // Without a body to open and close, there is nowhere to put the blend.
    size_t mainPos = fragmentText.find("main");
    if (mainPos == std::string::npos)
        return false;
    size_t openBrace = fragmentText.find('{', mainPos);
    if (openBrace == std::string::npos)
        return false;
    fragmentText.insert(openBrace + 1, "\nlowp vec4 _patchFragColor;\n");

    const std::string outputName(output);
    size_t at = fragmentText.find(outputName);
    while (at != std::string::npos)
    {
        // A GLSL ES 3 shader declares its output variable; renaming the declaration would leave the final write
        // to an undeclared name, so only the uses are redirected.
        if (IsOutputDeclaration(fragmentText, at, openBrace))
        {
            at = fragmentText.find(outputName, at + outputName.size());
            continue;
        }
        fragmentText.replace(at, outputName.size(), kPatchFragColor);
        at = fragmentText.find(outputName, at + sizeof(kPatchFragColor) - 1);
    }

    std::string closing;
    if (colorInVertex)
        closing = "\n  " + outputName + " = _patchFragColor * _corvane_FogVar + _corvane_FogColorPreMul;\n";
    else
        closing = "\n  _patchFragColor.rgb = mix (_corvane_FogColor.rgb, _patchFragColor.rgb, _corvane_FogVar); " +
                  outputName + " = _patchFragColor;\n";

    size_t closeBrace = fragmentText.rfind('}');
    if (closeBrace == std::string::npos || closeBrace <= openBrace)
        return false;
    // Normally main's closing brace sits on its own line and the statement goes before that line break. When the
    // brace follows code directly, stepping back one character would split the last token, so the statement then
    // goes right before the brace.
    size_t insertAt = closeBrace;
    if (IsSpace(fragmentText[closeBrace - 1]))
        insertAt = closeBrace - 1;
    fragmentText.insert(insertAt, closing);
    return true;
}

bool HasRoomForFogVaryings(const std::string& vertexText, int maxVaryingVectors)
{
    int varyings = 0;
    for (size_t at = vertexText.find("varying "); at != std::string::npos; at = vertexText.find("varying ", at + 8))
        ++varyings;
    return maxVaryingVectors >= varyings + 2;
}

bool IsArrayUniform(const char* name, size_t nameLength, int size, bool& endsWithZeroIndex)
{
    endsWithZeroIndex = false;
    if (nameLength >= 4 && name[nameLength - 3] == '[' && name[nameLength - 2] == '0' && name[nameLength - 1] == ']')
        endsWithZeroIndex = true;
    return size > 1 || endsWithZeroIndex;
}
