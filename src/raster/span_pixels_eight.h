// Eight-lane loads, stores and broadcasts (AVX2) for the techniques' eight-
// lane span fills. Only code compiled for AVX2 includes it: every function
// here carries that target, and the caller picks its path at start-up where
// the processor has it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "math/simd.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

// Nothing here where the eight-lane spans are not built (math/simd.h).
#if TESSALINE_EIGHT_LANES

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

// The depth test of the group of eight at pixel i of a span of count pixels:
// the depths already stored and the lanes whose new depth is nearer, lanes
// past the span's end switched off.
struct DepthGroup8 {
    __m256i stored;
    __m256i pass;
};

[[gnu::target("avx2")]] inline DepthGroup8 depth_test8(const SpanRow& row, int32_t i, int32_t count, __m256i z) {
    const __m256i stored = load8(row.depth + i);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {stored,
            _mm256_and_si256(_mm256_cmpgt_epi32(stored, z), _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane))};
}

[[gnu::target("avx2")]] inline bool any_passes(const DepthGroup8& g) {
    return !_mm256_testz_si256(g.pass, g.pass);
}

// The masked store of a tested group: depth and color in the passing lanes,
// the others written back as they were.
[[gnu::target("avx2")]] inline void store8_passing(const SpanRow& row, int32_t i, const DepthGroup8& g, __m256i z,
                                                   __m256i colors) {
    store8(row.depth + i, _mm256_blendv_epi8(g.stored, z, g.pass));
    store8(row.color + i, _mm256_blendv_epi8(load8(row.color + i), colors, g.pass));
}

// An eight-lane span of a depth and four other values (24.8), the four side
// by side in one register as the walk hands them over. The four slopes are
// the rounded single-precision quotients, the depth's the rounded or the
// truncated one, all five from one eight-lane division: with differences
// below 2^24 these are rounded_span_slope's and the integer quotient (see
// truncated_span_slopes4). Every lane starts from the left end, pixel k
// lying skipped + k pixels right of it, so a left clip needs no products of
// its own; each value is a vector of the group's eight pixels in order.
struct EightLaneSpan {
    __m128i slope;        // the four values' per-pixel slopes
    __m128i depth_slope;  // in lane 0
    __m256i depth;
    __m256i value[4];
};

[[gnu::target("avx2")]] inline EightLaneSpan eight_lane_span(const SpanExtent& s, __m128i left, int32_t left_depth,
                                                             __m128i right, int32_t right_depth, bool depth_rounded) {
    const __m256 quotient = _mm256_div_ps(
        _mm256_cvtepi32_ps(_mm256_setr_m128i(_mm_sub_epi32(right, left), _mm_cvtsi32_si128(right_depth - left_depth))),
        _mm256_set1_ps(static_cast<float>(s.width())));
    const __m128 depth_quotient = _mm256_extractf128_ps(quotient, 1);
    EightLaneSpan span;
    span.slope = _mm_cvtps_epi32(_mm256_castps256_ps128(quotient));
    span.depth_slope = depth_rounded ? _mm_cvtps_epi32(depth_quotient) : _mm_cvttps_epi32(depth_quotient);
    const __m256i at = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s.skipped()));
    span.depth = eight_lanes_of_value<0>(_mm_cvtsi32_si128(left_depth), span.depth_slope, at);
    span.value[0] = eight_lanes_of_value<0>(left, span.slope, at);
    span.value[1] = eight_lanes_of_value<1>(left, span.slope, at);
    span.value[2] = eight_lanes_of_value<2>(left, span.slope, at);
    span.value[3] = eight_lanes_of_value<3>(left, span.slope, at);
    return span;
}

// The next group of eight.
[[gnu::target("avx2")]] inline void next_group(EightLaneSpan& span) {
    span.depth = _mm256_add_epi32(span.depth, eight_step_of_value<0>(span.depth_slope));
    span.value[0] = _mm256_add_epi32(span.value[0], eight_step_of_value<0>(span.slope));
    span.value[1] = _mm256_add_epi32(span.value[1], eight_step_of_value<1>(span.slope));
    span.value[2] = _mm256_add_epi32(span.value[2], eight_step_of_value<2>(span.slope));
    span.value[3] = _mm256_add_epi32(span.value[3], eight_step_of_value<3>(span.slope));
}

#endif
