// Whether this build has a four-lane float vector unit the kernels can use. The vector kernels and their plain
// forms are kept bit-identical (the whole build compiles with -ffp-contract=off), so which one runs never changes
// a result. Defining CORVANE_NO_SIMD builds the plain forms everywhere.
#pragma once

#if defined(__SSE2__) && !defined(CORVANE_NO_SIMD)
#define CORVANE_SIMD_SSE2 1
#include <emmintrin.h>
#else
#define CORVANE_SIMD_SSE2 0
#endif
