#include "raster/gouraud_triangle.h"

#include <cstdlib>

void GouraudRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                            const SpanEnd& left, const SpanEnd& right) {
    fill_span_four_wide<GouraudRule>(span_row(t, y, s.begin), k, span(s, left, right), s.end - s.begin);
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_gouraud_vertices_four_wide(const GouraudVertex& v0, const GouraudVertex& v1,
                                                      const GouraudVertex& v2, const RasterTarget& t) {
    walk_triangle<GouraudRuleFourWide>(v0, v1, v2, t, {});
}

void draw_gouraud_triangle_four_wide(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                     ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                     const RasterTarget& t) {
    draw_gouraud_vertices_four_wide(gouraud_vertex(p0, z0, c0), gouraud_vertex(p1, z1, c1), gouraud_vertex(p2, z2, c2),
                                    t);
}

void draw_gouraud_span_four_wide(const RasterTarget& t, int32_t y, const SpanExtent& s,
                                 const GouraudRule::SpanEnd& left, const GouraudRule::SpanEnd& right) {
    GouraudRuleFourWide::fill_span(t, {}, y, s, gouraud_span_end_lanes(left), gouraud_span_end_lanes(right));
}

// TESSALINE_FOUR_LANES set to anything but empty takes the four-lane paths
// on any processor, so they can be timed (they are the browser build's only
// ones) and compared where AVX2 is present.
bool cpu_has_avx2() {
#if TESSALINE_EIGHT_LANES
    const char* four_lanes = std::getenv("TESSALINE_FOUR_LANES");
    if (four_lanes && *four_lanes) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

namespace {

// Asked once, before main: the answer does not change while the program runs.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

void draw_gouraud_vertices(const GouraudVertex& v0, const GouraudVertex& v1, const GouraudVertex& v2,
                           const RasterTarget& t) {
#if TESSALINE_EIGHT_LANES
    if (EIGHT_WIDE) {
        draw_gouraud_vertices_eight_wide(v0, v1, v2, t);
        return;
    }
#endif
    draw_gouraud_vertices_four_wide(v0, v1, v2, t);
}

void draw_gouraud_triangle(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1, ChannelColor c1,
                           ScreenPoint p2, int16_t z2, ChannelColor c2, const RasterTarget& t) {
    draw_gouraud_vertices(gouraud_vertex(p0, z0, c0), gouraud_vertex(p1, z1, c1), gouraud_vertex(p2, z2, c2), t);
}
