#include "raster/gouraud_textured_triangle.h"

#include "math/simd.h"

LinearSpan<GouraudTexturedRule::N> GouraudTexturedRule::span(const SpanExtent& s, const SpanEnd& left,
                                                             const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    // Every value lies between its vertices' 16-bit values * 256, so every
    // difference is below 2^24 in magnitude, as the four-lane quotients ask.
    LinearSpan<N> span;
    store4(&span.slope[0], truncated_span_slopes4(_mm_sub_epi32(load4(&right[0]), load4(&left[0])), width));
    const __m128i tail = truncated_span_slopes4(_mm_setr_epi32(right[4] - left[4], right[5] - left[5], 0, 0), width);
    span.slope[4] = _mm_cvtsi128_si32(tail);
    span.slope[5] = _mm_extract_epi32(tail, 1);
    // Exact: every product is smaller in magnitude than its difference.
    for (int a = 0; a < N; ++a) span.value[a] = left[a] + span.slope[a] * skipped;
    return span;
}

void GouraudTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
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
    const LinearSpan<N> values = span(s, left, right);
    if (count < 4) {
        fill_pixels<GouraudTexturedRule>(row, k, values, 0, count);
    } else {
        fill_span_four_wide<GouraudTexturedRule>(row, k, values, count);
    }
}

namespace {

FixedVertex<6> walk_vertex(const GouraudTexVertex& v) {
    return {v.pos, {v.depth, v.light.blue, v.light.green, v.light.red, uint16_t(v.tex.u), uint16_t(v.tex.v)}};
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_gouraud_textured_triangle(const GouraudTexVertex& v0, const GouraudTexVertex& v1,
                                                     const GouraudTexVertex& v2, const uint32_t* texture_map,
                                                     const RasterTarget& t) {
    walk_triangle<GouraudTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t, {texture_map});
}
