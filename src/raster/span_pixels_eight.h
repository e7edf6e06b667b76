// Eight-lane loads, stores and broadcasts (AVX2) for the techniques' eight-
// lane span fills. Only code compiled for AVX2 includes it: every function
// here carries that target, and the caller picks its path at start-up where
// the processor has it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "raster/span_pixels.h"

[[gnu::target("avx2")]] inline __m256i load8(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] inline void store8(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Lane k of v broadcast to all eight lanes.
template <int K>
[[gnu::target("avx2")]] inline __m256i lane_to_eight(__m128i v) {
    return _mm256_shuffle_epi32(_mm256_broadcastsi128_si256(v), K * 0x55);
}

// Lane k of value a is a_L + at_k * slope, the products in 32-bit integers
// and so exact.
template <int A>
[[gnu::target("avx2")]] inline __m256i eight_lanes_of_value(__m128i values, __m128i slopes, __m256i at) {
    return _mm256_add_epi32(lane_to_eight<A>(values), _mm256_mullo_epi32(lane_to_eight<A>(slopes), at));
}

// The step of value a from one group of eight to the next.
template <int A>
[[gnu::target("avx2")]] inline __m256i eight_step_of_value(__m128i slopes) {
    return _mm256_slli_epi32(lane_to_eight<A>(slopes), 3);
}
