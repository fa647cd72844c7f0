// Fog for GLSL programs: OpenGL ES 2.0 has no fixed-function fog, so the device draws fogged objects with a variant
// of their program whose vertex shader computes a fog factor and whose fragment shader blends towards the fog colour.
#pragma once

#include <cstddef>
#include <string>

// Fog modes understood by the patch. Any other value adds the declarations and the blend but no fog computation.
enum FogPatchMode
{
    kFogPatchLinear = 1,
    kFogPatchExp = 2,
    kFogPatchExp2 = 3,
};

// Rewrites both shader texts in place into their fogged variant. colorInVertex selects the variant that passes the
// factor and the premultiplied fog colour as two vec4 varyings (cheaper in the fragment shader, costs a varying
// more); otherwise one float varying carries the factor and the fragment shader mixes the colour in.
// Returns false when a needed anchor is missing; the texts may then be partly edited and must not be used.
bool PatchShaderForFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool colorInVertex);

// True when the vertex shader leaves room for the two vec4 varyings of the colour-in-vertex variant, given the
// device's limit of varying vectors (from its graphics capabilities). The device passes the answer to
// PatchShaderForFog as its colorInVertex flag.
bool HasRoomForFogVaryings(const std::string& vertexText, int maxVaryingVectors);

// Uniform enumeration helper: an active uniform is an array when its size is above 1 or its name ends in "[0]"
// (drivers report arrays of one element either way). endsWithZeroIndex tells the caller to strip the suffix.
bool IsArrayUniform(const char* name, size_t nameLength, int size, bool& endsWithZeroIndex);

// The GLSL version a text declares in a leading "#version" directive, 0 without one.
int GetGLSLVersion(const std::string& text);
