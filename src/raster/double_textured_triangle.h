// The double-texture triangle: a TextureMap texel at the interpolated texture
// coordinates times an EnvironmentMap texel at the interpolated normal-map
// coordinates, byte by byte. Exposed so that its four-wide span can be
// checked against the plain per-pixel rule.
#pragma once

#include <cstdint>

#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/rounded_edges.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

struct DoubleTexVertex {
    ScreenPoint pos;
    int16_t depth;
    TexelCoord env;  // EnvironmentMap column u and row v
    TexelCoord tex;  // TextureMap column u and row v
};

// The color of one pixel from its 24.8 coordinates; both indices wrap modulo
// 262144, so any coordinate reads inside the maps.
inline uint32_t double_textured_color(const uint32_t* texture_map, const uint32_t* environment_map, uint32_t tex_u,
                                      uint32_t tex_v, uint32_t env_u, uint32_t env_v) {
    return modulate_bytes(texture_map[wrapped_map_index(tex_u, tex_v)],
                          environment_map[wrapped_map_index(env_u, env_v)]);
}

// Edges carry the depth and tex u, tex v, env u, env v (the 16-bit
// coordinates taken as unsigned), each * 256; x and depth slopes truncate,
// the coordinate slopes round (ReciprocalEdges). In a span the depth slope
// is (zR - zL) / width, truncating, each coordinate slope the rounded
// single-precision quotient; a left clip moves every attribute by its slope
// times the pixels cut off. Pixel i has attribute a_L + i * slope; a pixel
// nearer than the stored depth stores its depth and its
// double_textured_color. Spans go in groups of four (lane k at a_L + k *
// slope, every group adding four slopes), the rest one at a time; a group
// whose four pixels are all hidden reads no texel.
struct DoubleTexturedRule {
    using Edges = ReciprocalEdges<5>;  // depth, tex u, tex v, env u, env v
    struct Constants {
        const uint32_t* texture_map;
        const uint32_t* environment_map;
    };
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 5;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return double_textured_color(k.texture_map, k.environment_map, static_cast<uint32_t>(v[1]),
                                     static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[3]),
                                     static_cast<uint32_t>(v[4]));
    }
    // The eight texel addresses from four-lane shifts, adds and masks, the
    // texels fetched one by one, the products as packed 16-bit lanes.
    static __m128i colors4(const Constants& k, const __m128i (&v)[N]) {
        return modulate_bytes4(gather4(k.texture_map, wrapped_map_index4(v[1], v[2])),
                               gather4(k.environment_map, wrapped_map_index4(v[3], v[4])));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// texture_map and environment_map are 512 x 512 entries.
void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2,
                                   const uint32_t* environment_map, const uint32_t* texture_map, const RasterTarget& t);
