// The depth-tested line drawers of the line draw models, on the one line walk
// (line_walk.h): each ends where its segment's end point begins, and a segment
// with an end outside the view is not drawn at all.
#pragma once

#include <algorithm>
#include <cstdint>

#include "math/map_grid.h"
#include "raster/line_walk.h"
#include "raster/map_texels.h"
#include "raster/raster.h"

struct GouraudLinePoint {
    int16_t x, y;
    int16_t depth;
    uint16_t channel[3];  // blue, green, red of the vertex's light color, 0..255
};

struct TexturedLinePoint {
    int16_t x, y;
    int16_t depth;
    TexelCoord uv;  // u the column, v the row of the map
};

// Depth and the three channels; each byte is its accumulator shifted right by
// 8, limited to 0..255, and the fourth byte is 0.
struct GouraudLineRule {
    static constexpr int N = 4;
    struct Constants {};
    static uint32_t color(const Constants&, const int32_t (&v)[N]) {
        uint32_t c = 0;
        for (int k = 0; k < 3; ++k) c |= static_cast<uint32_t>(std::clamp(v[1 + k] >> 8, 0, 255)) << (8 * k);
        return c;
    }
};

// Depth, u and v; the pixel is the map's texel at (v >> 8) * 512 + (u >> 8),
// all four bytes as stored. For coordinates in 0..511 that is texel (u, v);
// beyond, the linear index is taken modulo the map's size, as the triangles'
// is, so no coordinate reads outside the map. (Modulo 2^18 the index is the
// same whether the shifts are arithmetic or logical.)
struct TexturedLineRule {
    static constexpr int N = 3;
    struct Constants {
        const uint32_t* map;  // MAP_TEXEL_COUNT texels
    };
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return k.map[wrapped_map_index(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]))];
    }
};

void draw_gouraud_line(const RasterTarget& t, const GouraudLinePoint& a, const GouraudLinePoint& b);
void draw_textured_line(const RasterTarget& t, const uint32_t* map, const TexturedLinePoint& a,
                        const TexturedLinePoint& b);
