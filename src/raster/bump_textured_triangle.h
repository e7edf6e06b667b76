// The bump-and-texture triangle: the light of the bump-mapped triangle
// multiplied bytewise with a TextureMap texel, bump and texture coordinates
// carried as two independent sets. Exposed so that its span and its pixel
// rule can be checked on their own.
#pragma once

#include <cstdint>

#include "raster/bump_triangle.h"
#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/rounded_edges.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

struct BumpTexVertex {
    ScreenPoint pos;
    int16_t depth;
    TexelCoord light;  // EnvironmentMap column u and row v
    TexelCoord bump;   // BumpMap column u and row v
    TexelCoord tex;    // TextureMap column u and row v
};

// Black where the bump light is black (a lookup outside the EnvironmentMap),
// otherwise the light times the texel at the wrapped texture index.
inline uint32_t bump_textured_color(const uint32_t* environment_map, const uint8_t* bump_map,
                                    const uint32_t* texture_map, uint32_t bump_u, uint32_t bump_v, uint32_t light_u,
                                    uint32_t light_v, uint32_t tex_u, uint32_t tex_v) {
    const uint32_t light = bump_light(environment_map, bump_map, bump_u, bump_v, light_u, light_v);
    return modulate_bytes(light, texture_map[wrapped_map_index(tex_u, tex_v)]);
}

// Edges carry the depth, bump u, bump v, light u, light v, tex u and tex v
// (the 16-bit coordinates taken as unsigned), each * 256; every slope, x and
// depth included, is rounded (RoundedEdges). In a span every per-pixel slope,
// depth included, is the rounded single-precision quotient; a left clip moves
// every attribute by its slope times the pixels cut off. Pixel i has
// attribute a_L + i * slope; a pixel nearer than the stored depth stores its
// depth and its bump_textured_color. One pixel at a time.
struct BumpTexturedRule {
    using Edges = RoundedEdges<7>;
    struct Constants {
        const uint32_t* environment_map;
        const uint8_t* bump_map;
        const uint32_t* texture_map;
    };
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 7;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    // bump_textured_color with the four byte products as packed 16-bit lanes.
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        const uint32_t light =
            bump_light(k.environment_map, k.bump_map, static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                       static_cast<uint32_t>(v[3]), static_cast<uint32_t>(v[4]));
        const uint32_t texel =
            k.texture_map[wrapped_map_index(static_cast<uint32_t>(v[5]), static_cast<uint32_t>(v[6]))];
        return modulate_bytes_packed(light, texel);
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// The bump-and-texture triangle whose texture coordinates are its bump
// coordinates at every vertex, as the draw model gives them: the walk and
// the span step one set for both, with the same rounded arithmetic that
// gives both sets the same values, and the texel index is the bump texel's.

// RoundedEdges<5> on BumpValues: every slope, x and depth included, is
// (end - start) / (dy / 256) in single precision, rounded to nearest, the
// coordinates lane by lane.
struct SharedBumpTexturedEdges {
    using Vertex = FixedVertex<5>;  // depth, bump u = texture u, bump v = texture v, light u, light v
    using Values = BumpValues;
    static constexpr int X_FRACTION_BITS = 8;
    static constexpr bool X_SLOPE_ROUNDED = true;

    static int64_t x_slope(int32_t dx, int32_t dy) { return RoundedEdges<1>::rounded_slope(dx, dy); }
    static Values start(const Vertex& v) { return BumpEdges::start(v); }
    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        const __m128i difference = _mm_sub_epi32(BumpEdges::coords_of(to), BumpEdges::coords_of(from));
        const __m128 rows = _mm_set1_ps(static_cast<float>(dy) / 256.0f);
        return {_mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(difference), rows)),
                RoundedEdges<1>::rounded_slope(to.value[0] - from.value[0], dy)};
    }
    static void advance(Values& a, const Values& slope, int32_t rows) { BumpEdges::advance(a, slope, rows); }
};

// bump_light_at for the coordinates of one pixel in a vector (bump u, bump
// v, light u, light v): the light's column and row leave the vector as one
// 64-bit value, the row in the high half, and take the bump's shifts as one
// 64-bit sum. Two 32-bit extractions needed two registers the pixel loop did
// not have, and went to the stack and back on the way to the lookup. A
// column carried below 0 borrows from the row but leaves the low half at
// 2^32 - 255 or above, a row below 0 leaves the high half huge, a column or
// row beyond 511 sets a bit at 9 or above: each outside the mask, so black,
// as in bump_light_at.
inline uint32_t shared_bump_light(const uint32_t* environment_map, const uint8_t* bump_map, __m128i value) {
    const BumpLookup l = bump_lookup_of(value);
    const BumpSlopes slope = bump_slopes_at(bump_map, l.texel);
    // Column (below 2^24) in the low half, row (below 2^24) in the high half.
    const uint64_t light = static_cast<uint64_t>(_mm_extract_epi64(_mm_srli_epi32(value, 8), 1));
    const uint64_t at =
        light + (static_cast<uint64_t>(int64_t{slope.v}) << 32) + static_cast<uint64_t>(int64_t{slope.u});
    if ((at & 0xFFFFFE00FFFFFE00u) != 0) return 0;
    // Row * 512 + column: the row from the high half, the column below 512.
    return environment_map[static_cast<uint32_t>(at >> 23) + static_cast<uint32_t>(at)];
}

// BumpTexturedRule for one set of coordinates: every per-pixel slope, depth
// included, the rounded single-precision quotient; pixel i shows
// bump_textured_color with texture u, v = bump u, v.
struct SharedBumpTexturedRule {
    using Edges = SharedBumpTexturedEdges;
    struct Constants {
        const uint32_t* environment_map;
        const uint8_t* bump_map;
        const uint32_t* texture_map;
    };
    using SpanEnd = BumpValues;
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// The three maps are 512 x 512 entries.
void draw_bump_textured_triangle(const BumpTexVertex& v0, const BumpTexVertex& v1, const BumpTexVertex& v2,
                                 const uint32_t* environment_map, const uint8_t* bump_map, const uint32_t* texture_map,
                                 const RasterTarget& t);
