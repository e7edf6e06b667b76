#include "raster/double_textured_triangle.h"

#include <immintrin.h>

#include "math/simd.h"
#include "raster/gouraud_triangle.h"
#include "raster/map_texels_eight.h"
#include "raster/span_pixels_eight.h"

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
    // Every lane starts from the left end, pixel k lying skipped + k pixels
    // right of it: a left clip needs no products of its own. Each value is a
    // vector of the eight pixels in order, so each map's indices come out of
    // its own coordinates lane by lane.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i at = _mm256_add_epi32(lane, _mm256_set1_epi32(s.skipped()));
    __m256i z = eight_lanes_of_value<0>(_mm_cvtsi32_si128(left.depth), depth_slope, at);
    // tex u, tex v, env u, env v
    __m256i value[4] = {
        eight_lanes_of_value<0>(left.map, map_slope, at), eight_lanes_of_value<1>(left.map, map_slope, at),
        eight_lanes_of_value<2>(left.map, map_slope, at), eight_lanes_of_value<3>(left.map, map_slope, at)};
    // Which way each map's texels run from lane 0 (texels8).
    const uint32_t tex_back = _mm_cvtsi128_si32(map_slope) < 0 ? 7 : 0;
    const uint32_t env_back = _mm_extract_epi32(map_slope, 2) < 0 ? 7 : 0;
    for (int32_t i = 0;;) {
        const __m256i stored = load8(row.depth + i);
        const __m256i pass =
            _mm256_and_si256(_mm256_cmpgt_epi32(stored, z), _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane));
        // A group whose pixels are all hidden reads no texel.
        if (!_mm256_testz_si256(pass, pass)) {
            const __m256i colors =
                modulate_bytes8(texels8(k.texture_map, wrapped_map_index8(value[0], value[1]), pass, tex_back),
                                texels8(k.environment_map, wrapped_map_index8(value[2], value[3]), pass, env_back));
            store8(row.depth + i, _mm256_blendv_epi8(stored, z, pass));
            store8(row.color + i, _mm256_blendv_epi8(load8(row.color + i), colors, pass));
        }
        i += 8;
        if (i >= count) return;
        z = _mm256_add_epi32(z, eight_step_of_value<0>(depth_slope));
        const __m256i step[4] = {eight_step_of_value<0>(map_slope), eight_step_of_value<1>(map_slope),
                                 eight_step_of_value<2>(map_slope), eight_step_of_value<3>(map_slope)};
        for (int a = 0; a < 4; ++a) value[a] = _mm256_add_epi32(value[a], step[a]);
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
