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

#if TESSALINE_EIGHT_LANES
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
    // The depth's slope truncated; the coordinates in pixel order, so each
    // map's indices come out of its own coordinates lane by lane.
    EightLaneSpan span = eight_lane_span(s, left.map, left.depth, right.map, right.depth, false);
    // Which way each map's texels run from lane 0 (texels8): tex u, tex v,
    // env u, env v.
    const uint32_t tex_back = _mm_cvtsi128_si32(span.slope) < 0 ? 7 : 0;
    const uint32_t env_back = _mm_extract_epi32(span.slope, 2) < 0 ? 7 : 0;
    for (int32_t i = 0;;) {
        const DepthGroup8 g = depth_test8(row, i, count, span.depth);
        // A group whose pixels are all hidden reads no texel.
        if (any_passes(g)) {
            const __m256i colors = modulate_bytes8(
                texels8(k.texture_map, wrapped_map_index8(span.value[0], span.value[1]), g.pass, tex_back),
                texels8(k.environment_map, wrapped_map_index8(span.value[2], span.value[3]), g.pass, env_back));
            store8_passing(row, i, g, span.depth, colors);
        }
        i += 8;
        if (i >= count) return;
        next_group(span);
    }
}

void DoubleTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                            const EndValues& left, const EndValues& right) {
    fill_span(t, k, y, s, SpanEnd{lanes_of(left, 1), left[0]}, SpanEnd{lanes_of(right, 1), right[0]});
}
#endif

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

#if TESSALINE_EIGHT_LANES
// The same with the eight-lane spans, compiled for AVX2 as a whole.
[[gnu::flatten, gnu::target("avx2")]] void draw_double_textured_triangle_eight_wide(
    const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2, const uint32_t* environment_map,
    const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRuleEightWide>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                               {texture_map, environment_map});
}
#endif

namespace {

// Asked once, before main: the answer does not change while the program runs.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2,
                                   const uint32_t* environment_map, const uint32_t* texture_map,
                                   const RasterTarget& t) {
#if TESSALINE_EIGHT_LANES
    if (EIGHT_WIDE) {
        draw_double_textured_triangle_eight_wide(v0, v1, v2, environment_map, texture_map, t);
        return;
    }
#endif
    draw_double_textured_triangle_four_wide(v0, v1, v2, environment_map, texture_map, t);
}
