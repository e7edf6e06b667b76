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

inline void SharedBumpTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                              const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    const auto color_of = [&](__m128i v) {
        return modulate_bytes_packed(shared_bump_light(k.environment_map, k.bump_map, v),
                                     k.texture_map[bump_lookup_of(v).texel]);
    };
    // An unclipped single pixel has the left end's values and needs no
    // slopes, no loop and no hint for the rows below.
    if (count == 1 && s.skipped() == 0) {
        plot_if_nearer(row, 0, left.depth, [&] { return color_of(left.coords); });
        return;
    }
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    int32_t z = left.depth;
    const int32_t dz = rounded_span_slope(right.depth - left.depth, width);
    __m128i value = left.coords;
    const __m128i slope = rounded_span_slopes4(_mm_sub_epi32(right.coords, left.coords), width);
    // Unclipped, the first pixel has the left end's values: its lookups need
    // not wait for the divisions.
    if (skipped != 0) {
        z += dz * skipped;
        value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(skipped)));
    }
    // Texture rows are 2 KB apart, so a span's texels are a line or two of
    // one texel row, and where v grows down the screen the rows a few pixel
    // rows below move on to the next texel row: ask for its line at the
    // span's first texel now, while the lines of this row are in use. Where v
    // falls instead, the hint costs one instruction and a line not read.
    const uint32_t first_texel = bump_lookup_of(value).texel;
    _mm_prefetch(reinterpret_cast<const char*>(k.texture_map + ((first_texel + MAP_SIZE) & MAP_INDEX_MASK)),
                 _MM_HINT_T0);
    fill_bump_pixels(row, count, z, dz, value, slope, color_of);
}

#if TESSALINE_EIGHT_LANES
// The same spans in groups of eight, for processors with AVX2 (chosen once
// at start-up): the bump light of bump_lights_eight.h times the texels at the
// bump texels, read as runs where they lie close (texels8).
struct SharedBumpTexturedRuleEightWide {
    using Edges = SharedBumpTexturedEdges;
    using Constants = SharedBumpTexturedRule::Constants;
    using SpanEnd = BumpValues;
    static constexpr int32_t FIRST_ROW = 0;
    // Shorter spans go one pixel at a time: a group would look up more
    // lanes than they have pixels.
    static constexpr int32_t SHORTEST_GROUPED_SPAN = 5;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
};
#endif

// The shared-coordinate walk's two paths on its vertices (depth, bump u =
// texture u, bump v = texture v, light u, light v): one pixel at a time, and
// groups of eight (AVX2 only).
void draw_shared_bump_textured_triangle_one_by_one(const FixedVertex<5>& v0, const FixedVertex<5>& v1,
                                                   const FixedVertex<5>& v2, const SharedBumpTexturedRule::Constants& k,
                                                   const RasterTarget& t);
#if TESSALINE_EIGHT_LANES
void draw_shared_bump_textured_triangle_eight_wide(const FixedVertex<5>& v0, const FixedVertex<5>& v1,
                                                   const FixedVertex<5>& v2, const SharedBumpTexturedRule::Constants& k,
                                                   const RasterTarget& t);
#endif

// The three maps are 512 x 512 entries.
void draw_bump_textured_triangle(const BumpTexVertex& v0, const BumpTexVertex& v1, const BumpTexVertex& v2,
                                 const uint32_t* environment_map, const uint8_t* bump_map, const uint32_t* texture_map,
                                 const RasterTarget& t);
