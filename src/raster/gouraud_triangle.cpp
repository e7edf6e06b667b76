#include "raster/gouraud_triangle.h"

LinearSpan<GouraudRule::N> GouraudRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const int32_t dz = (right.depth - left.depth) / width;
    const int32_t db = (right.blue - left.blue) * 256 / width;
    const int32_t dg = (right.green - left.green) * 256 / width;
    const int32_t dr = (right.red - left.red) * 256 / width;
    // Every product below is smaller in magnitude than the difference it was
    // divided from, since skipped < width.
    return {{left.depth + dz * skipped, (left.blue + ((db * skipped) >> 8)) * 256,
             (left.green + ((dg * skipped) >> 8)) * 256, (left.red + ((dr * skipped) >> 8)) * 256},
            {dz, db, dg, dr}};
}

void GouraudRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                            const SpanEnd& left, const SpanEnd& right) {
    fill_span_four_wide<GouraudRule>(span_row(t, y, s.begin), k, span(s, left, right), s.end - s.begin);
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_gouraud_triangle(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                            ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                            const RasterTarget& t) {
    walk_triangle<GouraudRule>({p0, {z0, c0.blue, c0.green, c0.red}}, {p1, {z1, c1.blue, c1.green, c1.red}},
                               {p2, {z2, c2.blue, c2.green, c2.red}}, t, {});
}
