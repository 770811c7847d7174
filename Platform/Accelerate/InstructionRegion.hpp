#pragma once
// The intrinsics a source of wide instructions (a road: the interpreter's panel kernels,
// CoreML/MLProgram/Panels/PanelRoads.hpp; the half-precision rounding on AVX-512) is written in,
// and the namespace it defines them in: the compiler's own, in <its namespace>::roads; or, in the
// test program's build of the same sources (QUENDRA_EMULATED_ROADS), SIMD Everywhere's portable
// ones under the same names, in <its namespace>::emulatedroads, so that a processor without the
// road's instructions still runs the road's logic.
//
// A region of a road's source whose functions are built for the road's
// instructions, QUENDRA_ROAD_BEGIN("avx512f,...") to QUENDRA_ROAD_END: a function attribute, not
// the source's compile options, so that nothing else the source holds (the headers' inline
// functions, the road's table) is built for instructions a processor may lack. Headers come
// before the region. The test program's build of the same sources over SIMD Everywhere
// (QUENDRA_EMULATED_ROADS) opens no region: its intrinsics run on any processor with AVX2.
#if defined(QUENDRA_EMULATED_ROADS)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#define QUENDRA_ROADS emulatedroads
#else
#include <immintrin.h>
#define QUENDRA_ROADS roads
#endif

#define QUENDRA_ROAD_PRAGMA_TEXT(text) _Pragma(#text)
#define QUENDRA_ROAD_PRAGMA(text) QUENDRA_ROAD_PRAGMA_TEXT(text)
#if defined(QUENDRA_EMULATED_ROADS)
#define QUENDRA_ROAD_BEGIN(isa)
#define QUENDRA_ROAD_END
#elif defined(__clang__)
#define QUENDRA_ROAD_BEGIN(isa) QUENDRA_ROAD_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define QUENDRA_ROAD_END _Pragma("clang attribute pop")
#else
#define QUENDRA_ROAD_BEGIN(isa) _Pragma("GCC push_options") QUENDRA_ROAD_PRAGMA(GCC target(isa))
#define QUENDRA_ROAD_END _Pragma("GCC pop_options")
#endif
