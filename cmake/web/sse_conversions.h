// Included first in every file of the web build, after bit_cast.h: the
// float-to-integer conversions of emscripten 3.1.6's SSE headers are
// emulated lane by lane through lrint calls (several times the cost of a
// Gouraud span's other work). These give the same results as the x86
// instructions (and as those emulations) from WebAssembly's own vector
// operations: rounded to nearest even or truncated, and 0x80000000 for
// anything outside the 32-bit range or not a number.
#pragma once

#include <immintrin.h>
#include <wasm_simd128.h>

namespace tessaline_web {

// Lanes whose value (already whole) is a 32-bit integer take it, all others 0x80000000.
inline __m128i whole_to_epi32(v128_t whole) {
    const v128_t in_range = wasm_f32x4_lt(wasm_f32x4_abs(whole), wasm_f32x4_splat(2147483648.0f));
    return (__m128i)wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(whole), wasm_i32x4_splat(INT32_MIN), in_range);
}

inline __m128i cvtps_epi32(__m128 a) {
    return whole_to_epi32(wasm_f32x4_nearest((v128_t)a));
}

inline __m128i cvttps_epi32(__m128 a) {
    return whole_to_epi32(wasm_f32x4_trunc((v128_t)a));
}

inline int cvtss_si32(__m128 a) {
    return wasm_i32x4_extract_lane((v128_t)cvtps_epi32(a), 0);
}

inline int cvttss_si32(__m128 a) {
    return wasm_i32x4_extract_lane((v128_t)cvttps_epi32(a), 0);
}

}  // namespace tessaline_web

#define _mm_cvtps_epi32 tessaline_web::cvtps_epi32
#define _mm_cvttps_epi32 tessaline_web::cvttps_epi32
#define _mm_cvtss_si32 tessaline_web::cvtss_si32
#define _mm_cvttss_si32 tessaline_web::cvttss_si32
