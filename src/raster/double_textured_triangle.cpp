#include "raster/double_textured_triangle.h"

#include <immintrin.h>

#include "math/simd.h"
#include "raster/gouraud_triangle.h"

// Rounded slopes can carry a coordinate a little below 0 or past its end
// value, never by more than half a unit per step, so nothing here overflows;
// the texel indices wrap into the maps whatever the coordinates.
LinearSpan<DoubleTexturedRule::N> DoubleTexturedRule::span(const SpanExtent& s, const SpanEnd& left,
                                                           const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const __m128i map_slope = rounded_span_slopes4(_mm_sub_epi32(right.map, left.map), width);
    LinearSpan<N> span;
    span.slope[0] = (right.depth - left.depth) / width;
    span.value[0] = left.depth + span.slope[0] * skipped;
    store4(&span.slope[1], map_slope);
    store4(&span.value[1], _mm_add_epi32(left.map, _mm_mullo_epi32(map_slope, _mm_set1_epi32(skipped))));
    return span;
}

void DoubleTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                   const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        fill_single_pixel(row, k, left);
        return;
    }
    fill_span_four_wide<DoubleTexturedRule>(row, k, span(s, left, right), count);
}

namespace {

// modulate_bytes for eight texel pairs; the unpacks and the pack work within
// each 128-bit half, so every texel keeps its lane.
[[gnu::target("avx2")]] __m256i modulate_bytes8(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), 8);
    const __m256i high =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), 8);
    return _mm256_packus_epi16(low, high);
}

// The wrapped texel indices of two pixels p and q of a group, each given as
// its four coordinates (tex u, tex v, env u, env v) side by side, p's in the
// low half, and of two more r and s: tex p, env p, tex r, env r in the low
// half, tex q, env q, tex s, env s in the high half. Each index is
// ((v >> 8) << 9) + (u >> 8) masked, as wrapped_map_index forms it; the
// horizontal add sums column and row of each map.
[[gnu::target("avx2")]] __m256i wrapped_map_indices8(__m256i pq, __m256i rs) {
    const __m256i row_shift = _mm256_setr_epi32(0, 9, 0, 9, 0, 9, 0, 9);
    const __m256i parts_pq = _mm256_sllv_epi32(_mm256_srli_epi32(pq, 8), row_shift);
    const __m256i parts_rs = _mm256_sllv_epi32(_mm256_srli_epi32(rs, 8), row_shift);
    return _mm256_and_si256(_mm256_hadd_epi32(parts_pq, parts_rs), _mm256_set1_epi32(int32_t{MAP_INDEX_MASK}));
}

// The texels of map n (0 texture, 1 environment) of the eight pixels of a
// group from the indices of two wrapped_map_indices8 in at: pixels 0, 2, 1,
// 3 in at[0 .. 7], 4, 6, 5, 7 in at[8 .. 15], two maps to a pixel.
[[gnu::target("avx2")]] __m256i texels8(const uint32_t* map, const uint32_t (&at)[16], int n) {
    return _mm256_setr_epi32(static_cast<int32_t>(map[at[0 + n]]), static_cast<int32_t>(map[at[4 + n]]),
                             static_cast<int32_t>(map[at[2 + n]]), static_cast<int32_t>(map[at[6 + n]]),
                             static_cast<int32_t>(map[at[8 + n]]), static_cast<int32_t>(map[at[12 + n]]),
                             static_cast<int32_t>(map[at[10 + n]]), static_cast<int32_t>(map[at[14 + n]]));
}

FixedVertex<5> walk_vertex(const DoubleTexVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.tex.u), uint16_t(v.tex.v), uint16_t(v.env.u), uint16_t(v.env.v)}};
}

}  // namespace

[[gnu::target("avx2")]] void DoubleTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k,
                                                                    int32_t y, const SpanExtent& s, const SpanEnd& left,
                                                                    const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        DoubleTexturedRule::fill_single_pixel(row, k, left);
        return;
    }
    if (((count + 7) & ~7) > row.room) {
        fill_pixels<DoubleTexturedRule>(row, k, DoubleTexturedRule::span(s, left, right), 0, count);
        return;
    }
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    // The four coordinate slopes and the depth slope from one eight-lane
    // division: the coordinates' quotients rounded as rounded_span_slopes4
    // rounds them, the depth's truncated, which for a difference below 2^24
    // (every depth lies between its vertices' 16-bit values * 256) is the
    // integer quotient (see truncated_span_slopes4).
    const __m256 quotient =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_setr_m128i(_mm_sub_epi32(right.map, left.map),
                                                           _mm_cvtsi32_si128(right.depth - left.depth))),
                      _mm256_set1_ps(static_cast<float>(width)));
    const __m128i map_slope = _mm_cvtps_epi32(_mm256_castps256_ps128(quotient));
    const __m128i depth_slope = _mm_cvttps_epi32(_mm256_extractf128_ps(quotient, 1));
    // An unclipped span (nearly all of them) starts at its left end: its
    // first pixel's values do not wait for the division and the clip's
    // products.
    __m128i map_start = left.map;
    __m128i depth_start = _mm_cvtsi32_si128(left.depth);
    if (skipped != 0) {
        map_start = _mm_add_epi32(map_start, _mm_mullo_epi32(map_slope, _mm_set1_epi32(skipped)));
        depth_start = _mm_add_epi32(depth_start, _mm_mullo_epi32(depth_slope, _mm_set1_epi32(skipped)));
    }

    // The depths as eight lanes; the coordinates pixel by pixel, four to a
    // pixel, two pixels to a register: pixels 0 and 1 of a group in pairs[0],
    // 2 and 3 in pairs[1] and so on. Forming and stepping them so takes no
    // shuffle per coordinate, and the indices of both maps come out of one
    // horizontal add.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i depth_slopes = _mm256_broadcastd_epi32(depth_slope);
    __m256i z = _mm256_add_epi32(_mm256_broadcastd_epi32(depth_start), _mm256_mullo_epi32(depth_slopes, lane));
    const __m256i z_step = _mm256_slli_epi32(depth_slopes, 3);
    const __m256i two_pixels = _mm256_broadcastsi128_si256(_mm_slli_epi32(map_slope, 1));
    __m256i pairs[4];
    pairs[0] = _mm256_setr_m128i(map_start, _mm_add_epi32(map_start, map_slope));
    for (int p = 1; p < 4; ++p) pairs[p] = _mm256_add_epi32(pairs[p - 1], two_pixels);
    const __m256i pairs_step = _mm256_slli_epi32(two_pixels, 2);
    for (int32_t i = 0; i < count; i += 8) {
        const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.depth + i));
        const __m256i pass =
            _mm256_and_si256(_mm256_cmpgt_epi32(stored, z), _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane));
        // A group whose pixels are all hidden reads no texel.
        if (!_mm256_testz_si256(pass, pass)) {
            alignas(32) uint32_t at[16];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), wrapped_map_indices8(pairs[0], pairs[1]));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at + 8), wrapped_map_indices8(pairs[2], pairs[3]));
            const __m256i colors = modulate_bytes8(texels8(k.texture_map, at, 0), texels8(k.environment_map, at, 1));
            __m256i* depth = reinterpret_cast<__m256i*>(row.depth + i);
            __m256i* color = reinterpret_cast<__m256i*>(row.color + i);
            _mm256_storeu_si256(depth, _mm256_blendv_epi8(stored, z, pass));
            _mm256_storeu_si256(color, _mm256_blendv_epi8(_mm256_loadu_si256(color), colors, pass));
        }
        z = _mm256_add_epi32(z, z_step);
        for (__m256i& pair : pairs) pair = _mm256_add_epi32(pair, pairs_step);
    }
}

void DoubleTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                            const EndValues& left, const EndValues& right) {
    fill_span(t, k, y, s, SpanEnd{lanes_of(left, 1), left[0]}, SpanEnd{lanes_of(right, 1), right[0]});
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_double_textured_triangle_four_wide(const DoubleTexVertex& v0, const DoubleTexVertex& v1,
                                                              const DoubleTexVertex& v2,
                                                              const uint32_t* environment_map,
                                                              const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                      {texture_map, environment_map});
}

// The same with the eight-lane spans, compiled for AVX2 as a whole.
[[gnu::flatten, gnu::target("avx2")]] void draw_double_textured_triangle_eight_wide(
    const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2, const uint32_t* environment_map,
    const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRuleEightWide>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                               {texture_map, environment_map});
}

namespace {

// Asked once, before main: the answer does not change while the program runs.
const bool EIGHT_WIDE = cpu_has_avx2();

}  // namespace

void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2,
                                   const uint32_t* environment_map, const uint32_t* texture_map,
                                   const RasterTarget& t) {
    if (EIGHT_WIDE) {
        draw_double_textured_triangle_eight_wide(v0, v1, v2, environment_map, texture_map, t);
    } else {
        draw_double_textured_triangle_four_wide(v0, v1, v2, environment_map, texture_map, t);
    }
}
