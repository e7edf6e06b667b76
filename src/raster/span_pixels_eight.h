// The depth-tested span fill of the fixed-depth techniques eight lanes at a
// time (AVX2), beside the four-lane one of span_pixels.h. Only code compiled
// for AVX2 includes it: every function here carries that target, and the
// caller picks this path at start-up where the processor has it.
//
// A technique P supplies, besides its plain rule (see span_pixels.h),
//
//   static __m256i colors8(const Constants&, const __m256i (&value)[N]);   target "avx2"
//
// Lane k of a group starting at pixel i holds a + (i + k) * da exactly (the
// products k * da are formed in 32-bit integers), so the pixels are those of
// the plain rule.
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

// Every group of eight, the last one included, is drawn with its lanes past
// the span's end switched off: those lanes are read and written back
// unchanged, so a span of up to eight pixels is one group and one branch. Where
// the last group would reach past the end of the buffers the plain rule
// draws the whole span.
template <class P>
[[gnu::target("avx2")]] inline void fill_span_eight_wide(const SpanRow& row, const typename P::Constants& k,
                                                         const LinearSpan<P::N>& s, int32_t count) {
    if (((count + 7) & ~7) > row.room) {
        fill_pixels<P>(row, k, s, 0, count);
        return;
    }
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i value[P::N], step[P::N];
    for (int a = 0; a < P::N; ++a) {
        value[a] =
            _mm256_add_epi32(_mm256_set1_epi32(s.value[a]), _mm256_mullo_epi32(_mm256_set1_epi32(s.slope[a]), lane));
        step[a] = _mm256_set1_epi32(s.slope[a] * 8);
    }
    for (int32_t i = 0; i < count; i += 8) {
        const __m256i stored = load8(row.depth + i);
        const __m256i pass = _mm256_and_si256(_mm256_cmpgt_epi32(stored, value[0]),
                                              _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane));
        if (!_mm256_testz_si256(pass, pass)) {
            store8(row.depth + i, _mm256_blendv_epi8(stored, value[0], pass));
            store8(row.color + i, _mm256_blendv_epi8(load8(row.color + i), P::colors8(k, value), pass));
        }
        for (int a = 0; a < P::N; ++a) value[a] = _mm256_add_epi32(value[a], step[a]);
    }
}

// Lane k of v broadcast to all eight lanes.
template <int K>
[[gnu::target("avx2")]] inline __m256i lane_to_eight(__m128i v) {
    return _mm256_shuffle_epi32(_mm256_broadcastsi128_si256(v), K * 0x55);
}
