#include "raster/bump_triangle.h"

#include "math/simd.h"

// Rounded slopes can carry a coordinate a little below 0 or past its end
// value, never by more than half a unit per step, so nothing here overflows.
LinearSpan<BumpRule::N> BumpRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    LinearSpan<N> span;
    span.slope[0] = (right[0] - left[0]) / width;
    store4(&span.slope[1], rounded_span_slopes4(_mm_sub_epi32(lanes_of(right, 1), lanes_of(left, 1)), width));
    for (int a = 0; a < N; ++a) span.value[a] = left[a] + span.slope[a] * skipped;
    return span;
}

void BumpRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, const SpanEnd& left,
                         const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        int32_t value[N];
        for (int a = 0; a < N; ++a) value[a] = left[a];
        plot_if_nearer(row, 0, value[0], [&] { return color(k, value); });
        return;
    }
    fill_span_scalar<BumpRule>(row, k, span(s, left, right), count);
}

namespace {

FixedVertex<5> walk_vertex(const BumpVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v)}};
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_bump_triangle(const BumpVertex& v0, const BumpVertex& v1, const BumpVertex& v2,
                                         const uint32_t* environment_map, const uint8_t* bump_map,
                                         const RasterTarget& t) {
    walk_triangle<BumpRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t, {environment_map, bump_map});
}
