// The bump-mapped triangle: the EnvironmentMap looked up per pixel at the
// interpolated normal-map coordinates, shifted by the slope of the BumpMap at
// the interpolated texture coordinates. Exposed so that its span and its
// pixel rule can be checked on their own.
#pragma once

#include <cstdint>

#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/rounded_edges.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

struct BumpVertex {
    ScreenPoint pos;
    int16_t depth;
    TexelCoord light;  // EnvironmentMap column u and row v, 0..510 for a unit normal
    TexelCoord bump;   // BumpMap column u and row v
};

// The light of one pixel from its 24.8 coordinates, all taken as unsigned.
// The bump texel b = (bump v >> 8) * 512 + (bump u >> 8) is never read
// itself: its left minus its right neighbour shifts the lookup column, its
// upper minus its lower neighbour the lookup row, the neighbours taken at the
// linear index modulo 262144 (left of column 0 is the previous row's last
// texel, above row 0 is row 511). A lookup outside the map is black (0);
// otherwise the EnvironmentMap texel with all four bytes as stored.
inline uint32_t bump_light(const uint32_t* environment_map, const uint8_t* bump_map, uint32_t bump_u, uint32_t bump_v,
                           uint32_t light_u, uint32_t light_v) {
    // Unsigned arithmetic wraps modulo 2^32, a multiple of the map size.
    const uint32_t b = (bump_v >> 8) * 512 + (bump_u >> 8);
    const int32_t slope_u = int32_t{bump_map[(b - 1) & MAP_INDEX_MASK]} - bump_map[(b + 1) & MAP_INDEX_MASK];
    const int32_t slope_v = int32_t{bump_map[(b - 512) & MAP_INDEX_MASK]} - bump_map[(b + 512) & MAP_INDEX_MASK];
    // light >> 8 is below 2^24: a coordinate carried below 0 by the rounded
    // slopes becomes a huge column, and so black.
    const int32_t column = static_cast<int32_t>(light_u >> 8) + slope_u;
    const int32_t row = static_cast<int32_t>(light_v >> 8) + slope_v;
    if (column < 0 || column > 511 || row < 0 || row > 511) return 0;
    return environment_map[row * 512 + column];
}

// Edges carry the depth and bump u, bump v, light u, light v (the 16-bit
// coordinates taken as unsigned), each * 256; x and depth slopes truncate,
// the coordinate slopes round (ReciprocalEdges). In a span the depth slope
// is (zR - zL) / width, truncating, and each coordinate slope the rounded
// single-precision quotient; a left clip moves every attribute by its slope
// times the pixels cut off. Pixel i has attribute a_L + i * slope; a pixel
// nearer than the stored depth stores its depth and its bump_light, black
// included. One pixel at a time.
struct BumpRule {
    using Edges = ReciprocalEdges<5>;  // depth, bump u, bump v, light u, light v
    struct Constants {
        const uint32_t* environment_map;
        const uint8_t* bump_map;
    };
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 5;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return bump_light(k.environment_map, k.bump_map, static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                          static_cast<uint32_t>(v[3]), static_cast<uint32_t>(v[4]));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// environment_map and bump_map are 512 x 512 entries.
void draw_bump_triangle(const BumpVertex& v0, const BumpVertex& v1, const BumpVertex& v2,
                        const uint32_t* environment_map, const uint8_t* bump_map, const RasterTarget& t);
