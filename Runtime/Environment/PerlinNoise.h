// Two-dimensional improved Perlin noise (the 3D method at z = 0, mirrored at the axes); terrain detail uses it.
#pragma once

class PerlinNoise
{
public:
    // About -1 to 1 (in practice roughly -0.7 to 0.8); 0 at integer coordinates. Not scaled.
    static float Noise2D(float x, float y);

    // The 256-entry reference permutation; the lookup table repeats it twice.
    static const unsigned char* GetPermutation();
};
