// The Gouraud triangle with eight-lane spans. Every function here is
// compiled for AVX2 by its own target attribute, so the rest of the program
// keeps its baseline and this code runs only where draw_gouraud_triangle
// found AVX2 at start-up.
#include "raster/gouraud_triangle.h"
#include "raster/span_pixels_eight.h"

[[gnu::target("avx2")]] void GouraudRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                             const SpanExtent& s, const SpanEnd& left,
                                                             const SpanEnd& right) {
    fill_span_eight_wide<GouraudRule>(span_row(t, y, s.begin), k, GouraudRule::span(s, left, right), s.end - s.begin);
}

[[gnu::target("avx2")]] void fill_gouraud_span_eight_wide(const SpanRow& row, const LinearSpan<GouraudRule::N>& s,
                                                          int32_t count) {
    fill_span_eight_wide<GouraudRule>(row, {}, s, count);
}

// Walk, span set-up and span fill compiled as one function, as on the
// four-lane path.
[[gnu::flatten, gnu::target("avx2")]] void draw_gouraud_triangle_eight_wide(ScreenPoint p0, int16_t z0, ChannelColor c0,
                                                                            ScreenPoint p1, int16_t z1, ChannelColor c1,
                                                                            ScreenPoint p2, int16_t z2, ChannelColor c2,
                                                                            const RasterTarget& t) {
    walk_triangle<GouraudRuleEightWide>({p0, {z0, c0.blue, c0.green, c0.red}}, {p1, {z1, c1.blue, c1.green, c1.red}},
                                        {p2, {z2, c2.blue, c2.green, c2.red}}, t, {});
}
