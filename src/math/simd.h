// Four-lane helpers of the kernels and span kernels (SSE4.1).
#pragma once

#include <immintrin.h>

#include <cstdint>

#ifndef __SSE4_1__
#error "the span kernels are written for SSE4.1; build with -msse4.1"
#endif

// The eight-lane (AVX2) spans exist only for x86 processors, which may have
// AVX2 and are asked once at start-up. Elsewhere (WebAssembly, where the
// SSE4.1 intrinsics become 128-bit SIMD and there is nothing wider) they are
// not built at all and the four-lane spans are the only ones.
#if defined(__x86_64__) || defined(__i386__)
#define TESSALINE_EIGHT_LANES 1
#else
#define TESSALINE_EIGHT_LANES 0
#endif

// Lane k = start + k * step (k = 0..3). The products are formed in 32-bit
// integers and so are exact; a product formed in single precision and rounded
// would give the same value for every |k * step| < 2^24, which holds for all
// slopes of 16-bit vertex values over spans of four pixels or more.
inline __m128i lanes_from(int32_t start, int32_t step) {
    return _mm_add_epi32(_mm_set1_epi32(start), _mm_mullo_epi32(_mm_set1_epi32(step), _mm_setr_epi32(0, 1, 2, 3)));
}

inline int32_t lane_of(__m128i v, int k) {
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[k];
}

inline float lane_of(__m128 v, int k) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return lanes[k];
}

inline __m128i load4(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void store4(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Bit k of the result is set where lane k of mask is all ones.
inline int lane_bits(__m128i mask) {
    return _mm_movemask_ps(_mm_castsi128_ps(mask));
}

// Writes value into the lanes of p selected by mask, leaves the other lanes as
// old (the four entries already loaded from p).
inline void store4_where(void* p, __m128i old, __m128i value, __m128i mask) {
    store4(p, _mm_blendv_epi8(old, value, mask));
}
