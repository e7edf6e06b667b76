/*
 * Packs both end points into line-walk records, depth first, and walks them with the rule that
 * colors their pixels.
 */
#include "raster/depth_lines.h"

namespace {

// Blue must be value 1: color() puts that one in the lowest byte.
LineEnd<GouraudLineRule::N> line_end(const GouraudLinePoint& p) {
    return {p.x, p.y, {p.depth, p.channel[0], p.channel[1], p.channel[2]}};
}

// u before v: color() reads u = 3, v = 2 as texel 2 * 512 + 3 = 1027.
LineEnd<TexturedLineRule::N> line_end(const TexturedLinePoint& p) {
    return {p.x, p.y, {p.depth, p.uv.u, p.uv.v}};
}

}  // namespace

void draw_gouraud_line(const RasterTarget& t, const GouraudLinePoint& a, const GouraudLinePoint& b) {
    walk_line<GouraudLineRule>(t, {}, line_end(a), line_end(b));
}

void draw_textured_line(const RasterTarget& t, const uint32_t* map, const TexturedLinePoint& a,
                        const TexturedLinePoint& b) {
    walk_line<TexturedLineRule>(t, {map}, line_end(a), line_end(b));
}
