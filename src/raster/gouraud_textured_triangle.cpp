#include "raster/gouraud_textured_triangle.h"

LinearSpan<GouraudTexturedRule::N> GouraudTexturedRule::span(const SpanExtent& s, const SpanEnd& left,
                                                             const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    // Exact: every product is smaller in magnitude than its difference.
    LinearSpan<N> span;
    for (int a = 0; a < N; ++a) {
        span.slope[a] = (right[a] - left[a]) / width;
        span.value[a] = left[a] + span.slope[a] * skipped;
    }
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
    fill_span_scalar<GouraudTexturedRule>(row, k, span(s, left, right), count);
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
