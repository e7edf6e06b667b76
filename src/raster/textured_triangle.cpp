#include "raster/textured_triangle.h"

#include "raster/gouraud_triangle.h"

LinearSpan<TexturedRule::N> TexturedRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const int32_t dz = (right.depth - left.depth) / width;
    const int32_t du = (right.u - left.u) / width;
    const int32_t dv = (right.v - left.v) / width;
    // Exact: every product is smaller in magnitude than its difference.
    return {{left.depth + dz * skipped, left.u + du * skipped, left.v + dv * skipped}, {dz, du, dv}};
}

void TexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                             const SpanEnd& left, const SpanEnd& right) {
    TexturedLanes::fill_span(t, k, y, s, _mm_setr_epi32(left.depth, left.u, left.v, 0),
                             _mm_setr_epi32(right.depth, right.u, right.v, 0));
}

namespace {

bool inside_map(TexelCoord c) {
    return c.u >= 0 && c.u < MAP_SIZE && c.v >= 0 && c.v < MAP_SIZE;
}

// Asked once, before main: the answer does not change while the program runs.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them cost as much as the pixels.
[[gnu::flatten]] void draw_textured_triangle_four_wide(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1,
                                                       int16_t z1, TexelCoord uv1, ScreenPoint p2, int16_t z2,
                                                       TexelCoord uv2, const uint32_t* map, const RasterTarget& t) {
    walk_triangle<TexturedLanes>({p0, {z0, uv0.u, uv0.v}}, {p1, {z1, uv1.u, uv1.v}}, {p2, {z2, uv2.u, uv2.v}}, t,
                                 {map});
}

void draw_textured_triangle(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1, TexelCoord uv1,
                            ScreenPoint p2, int16_t z2, TexelCoord uv2, const uint32_t* map, const RasterTarget& t) {
    if (!inside_map(uv0) || !inside_map(uv1) || !inside_map(uv2)) return;
#if TESSALINE_EIGHT_LANES
    if (EIGHT_WIDE) {
        draw_textured_triangle_eight_wide(p0, z0, uv0, p1, z1, uv1, p2, z2, uv2, map, t);
        return;
    }
#endif
    draw_textured_triangle_four_wide(p0, z0, uv0, p1, z1, uv1, p2, z2, uv2, map, t);
}
