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

// What an edge of the bump triangle carries besides x, and what a row hands
// its span for each end: the four coordinates in one vector, so that the
// edges step them with one addition and the span forms their differences
// and slopes in the same register, never through memory.
struct BumpValues {
    __m128i coords;  // bump u, bump v, light u, light v (the 16-bit coordinates taken as unsigned), each * 256
    int32_t depth;   // * 256
};

// ReciprocalEdges<5> on BumpValues: x and depth slopes truncate, the
// coordinate slopes are (end - start) * 256 times the single-precision
// 1 / dy, rounded to nearest, lane by lane the same operations.
struct BumpEdges {
    using Vertex = FixedVertex<5>;  // depth, bump u, bump v, light u, light v
    using Values = BumpValues;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<8>(dx, dy); }
    static Values start(const Vertex& v) { return {_mm_slli_epi32(coords_of(v), 8), v.value[0] * 256}; }
    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        const float r = 1.0f / static_cast<float>(dy);
        const __m128i difference = _mm_slli_epi32(_mm_sub_epi32(coords_of(to), coords_of(from)), 8);
        return {_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(difference), _mm_set1_ps(r))),
                static_cast<int32_t>(truncated_slope<8>(to.value[0] - from.value[0], dy))};
    }
    // The low 32 bits of each product, as TruncatedEdges keeps them.
    static void advance(Values& a, const Values& slope, int32_t rows) {
        a.coords = _mm_add_epi32(a.coords, _mm_mullo_epi32(slope.coords, _mm_set1_epi32(rows)));
        a.depth += static_cast<int32_t>(int64_t{slope.depth} * rows);
    }
    static __m128i coords_of(const Vertex& v) { return _mm_setr_epi32(v.value[1], v.value[2], v.value[3], v.value[4]); }
};

// The pixels of a bump span, one at a time: the depth z and the four
// coordinates at its first candidate pixel and their per-pixel slopes. The
// coordinates step in one vector, lanes wrapping exactly as the plain rule's
// a_L + i * slope does, and leave it only for the lookups: one addition per
// pixel instead of four, and four registers fewer for the loop to spill.
// color_of(coordinates) gives the color of a pixel that passes the depth
// test.
template <class ColorOf>
inline void fill_bump_pixels(const SpanRow& row, int32_t count, int32_t z, int32_t dz, __m128i value, __m128i slope,
                             ColorOf&& color_of) {
    for (int32_t i = 0; i < count; ++i) {
        if (z < row.depth[i]) {
            row.depth[i] = z;
            row.color[i] = color_of(value);
        }
        z += dz;
        value = _mm_add_epi32(value, slope);
    }
}

// bump_light in two steps, for the four coordinates in one vector (bump u,
// bump v, light u, light v): bump_lookup_of takes out of the vector the
// wrapped index of the bump texel and the light's column and row before the
// bump shifts them, bump_light_at looks up the light there.
struct BumpLookup {
    uint32_t texel;
    int32_t light_column, light_row;  // below 2^24
};

inline BumpLookup bump_lookup_of(__m128i value) {
    const __m128i texel = _mm_srli_epi32(value, 8);
    // Lane 0: (bump v >> 8) * 512 + (bump u >> 8).
    const __m128i index = _mm_add_epi32(texel, _mm_srli_si128(_mm_slli_epi32(texel, 9), 4));
    return {static_cast<uint32_t>(_mm_cvtsi128_si32(index)) & MAP_INDEX_MASK, _mm_extract_epi32(texel, 2),
            _mm_extract_epi32(texel, 3)};
}

// The BumpMap's slopes at texel b (below 262144): left minus right
// neighbour, upper minus lower, as bump_light takes them. All but the first
// and the last row read the neighbours at fixed offsets from the texel; only
// those two rows need the wrapped indices.
struct BumpSlopes {
    int32_t u, v;
};

inline BumpSlopes bump_slopes_at(const uint8_t* bump_map, uint32_t b) {
    if (b - MAP_SIZE < MAP_TEXEL_COUNT - 2 * MAP_SIZE) {
        const uint8_t* h = bump_map + size_t{b};
        return {int32_t{h[-1]} - h[1], int32_t{h[-MAP_SIZE]} - h[MAP_SIZE]};
    }
    return {int32_t{bump_map[(b - 1) & MAP_INDEX_MASK]} - bump_map[(b + 1) & MAP_INDEX_MASK],
            int32_t{bump_map[(b - MAP_SIZE) & MAP_INDEX_MASK]} - bump_map[(b + MAP_SIZE) & MAP_INDEX_MASK]};
}

// The light at the lookup, the bump slopes shifting its column and row.
inline uint32_t bump_light_at(const uint32_t* environment_map, const uint8_t* bump_map, const BumpLookup& l) {
    const BumpSlopes slope = bump_slopes_at(bump_map, l.texel);
    const int32_t column = l.light_column + slope.u;
    const int32_t row = l.light_row + slope.v;
    // A negative column or row, taken as unsigned, is beyond 511 too.
    if (static_cast<uint32_t>(column | row) > MAP_SIZE - 1) return 0;
    return environment_map[static_cast<uint32_t>(row) * MAP_SIZE + static_cast<uint32_t>(column)];
}

// In a span the depth slope is (zR - zL) / width, truncating, and each
// coordinate slope the rounded single-precision quotient; a left clip moves
// every attribute by its slope times the pixels cut off. Pixel i has
// attribute a_L + i * slope; a pixel nearer than the stored depth stores its
// depth and its bump_light, black included. One pixel at a time.
struct BumpRule {
    using Edges = BumpEdges;
    struct Constants {
        const uint32_t* environment_map;
        const uint8_t* bump_map;
    };
    using SpanEnd = BumpValues;
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// environment_map and bump_map are 512 x 512 entries.
void draw_bump_triangle(const BumpVertex& v0, const BumpVertex& v1, const BumpVertex& v2,
                        const uint32_t* environment_map, const uint8_t* bump_map, const RasterTarget& t);
