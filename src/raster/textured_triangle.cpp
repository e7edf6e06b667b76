#include "raster/textured_triangle.h"

LinearSpan<TexturedRule::N> TexturedRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const int32_t dz = (right.depth - left.depth) / width;
    const int32_t du = (right.u - left.u) / width;
    const int32_t dv = (right.v - left.v) / width;
    // Exact: every product is smaller in magnitude than its difference.
    return {{left.depth + dz * skipped, left.u + du * skipped, left.v + dv * skipped}, {dz, du, dv}};
}

// A third of the spans of a finely divided mesh are under four pixels and
// never reach a group, a seventh are a single pixel: those skip the set-up of
// the lanes, and an unclipped single pixel needs no slopes at all, since
// pixel 0 has the left end's values.
void TexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                             const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    if (count == 1 && s.skipped() == 0) {
        plot_if_nearer(row, 0, left.depth, [&] { return color(k, {left.depth, left.u, left.v}); });
        return;
    }
    const LinearSpan<N> values = span(s, left, right);
    if (count < 4) {
        fill_pixels<TexturedRule>(row, k, values, 0, count);
    } else {
        fill_span_four_wide<TexturedRule>(row, k, values, count);
    }
}

namespace {

bool inside_map(TexelCoord c) {
    return c.u >= 0 && c.u < MAP_SIZE && c.v >= 0 && c.v < MAP_SIZE;
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them cost as much as the pixels.
[[gnu::flatten]] void draw_textured_triangle(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1,
                                             TexelCoord uv1, ScreenPoint p2, int16_t z2, TexelCoord uv2,
                                             const uint32_t* map, const RasterTarget& t) {
    if (!inside_map(uv0) || !inside_map(uv1) || !inside_map(uv2)) return;
    walk_triangle<TexturedRule>({p0, {z0, uv0.u, uv0.v}}, {p1, {z1, uv1.u, uv1.v}}, {p2, {z2, uv2.u, uv2.v}}, t, {map});
}
