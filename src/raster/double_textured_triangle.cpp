#include "raster/double_textured_triangle.h"

#include "math/simd.h"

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
        alignas(16) int32_t value[N];
        value[0] = left.depth;
        store4(&value[1], left.map);
        plot_if_nearer(row, 0, value[0], [&] { return color(k, value); });
        return;
    }
    fill_span_four_wide<DoubleTexturedRule>(row, k, span(s, left, right), count);
}

namespace {

FixedVertex<5> walk_vertex(const DoubleTexVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.tex.u), uint16_t(v.tex.v), uint16_t(v.env.u), uint16_t(v.env.v)}};
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1,
                                                    const DoubleTexVertex& v2, const uint32_t* environment_map,
                                                    const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                      {texture_map, environment_map});
}
