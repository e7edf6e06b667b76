#include "raster/bump_textured_triangle.h"

#include "math/simd.h"
#include "raster/gouraud_triangle.h"

// Rounded slopes can carry a value a little past its end values, never by
// more than half a unit per step, so nothing here overflows.
LinearSpan<BumpTexturedRule::N> BumpTexturedRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    LinearSpan<N> span;
    store4(&span.slope[0], rounded_span_slopes4(_mm_sub_epi32(load4(&right[0]), load4(&left[0])), width));
    for (int a = 4; a < N; ++a) span.slope[a] = rounded_span_slope(right[a] - left[a], width);
    for (int a = 0; a < N; ++a) span.value[a] = left[a] + span.slope[a] * skipped;
    return span;
}

void BumpTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                 const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        int32_t value[N];
        for (int a = 0; a < N; ++a) value[a] = left[a];
        plot_if_nearer(row, 0, value[0], [&] { return color(k, value); });
        return;
    }
    fill_span_scalar<BumpTexturedRule>(row, k, span(s, left, right), count);
}

[[gnu::flatten]] void draw_shared_bump_textured_triangle_one_by_one(const FixedVertex<5>& v0, const FixedVertex<5>& v1,
                                                                    const FixedVertex<5>& v2,
                                                                    const SharedBumpTexturedRule::Constants& k,
                                                                    const RasterTarget& t) {
    walk_triangle<SharedBumpTexturedRule>(v0, v1, v2, t, k);
}

namespace {

FixedVertex<7> walk_vertex(const BumpTexVertex& v) {
    return {v.pos,
            {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v),
             uint16_t(v.tex.u), uint16_t(v.tex.v)}};
}

FixedVertex<5> walk_vertex_shared(const BumpTexVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v)}};
}

bool same_coordinates(const BumpTexVertex& v) {
    return v.bump.u == v.tex.u && v.bump.v == v.tex.v;
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

void draw_bump_textured_triangle(const BumpTexVertex& v0, const BumpTexVertex& v1, const BumpTexVertex& v2,
                                 const uint32_t* environment_map, const uint8_t* bump_map, const uint32_t* texture_map,
                                 const RasterTarget& t) {
    if (same_coordinates(v0) && same_coordinates(v1) && same_coordinates(v2)) {
        const FixedVertex<5> w0 = walk_vertex_shared(v0), w1 = walk_vertex_shared(v1), w2 = walk_vertex_shared(v2);
#if TESSALINE_EIGHT_LANES
        if (EIGHT_WIDE) {
            draw_shared_bump_textured_triangle_eight_wide(w0, w1, w2, {environment_map, bump_map, texture_map}, t);
            return;
        }
#endif
        draw_shared_bump_textured_triangle_one_by_one(w0, w1, w2, {environment_map, bump_map, texture_map}, t);
        return;
    }
    walk_triangle<BumpTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                    {environment_map, bump_map, texture_map});
}
