// The double-texture triangle: a TextureMap texel at the interpolated texture
// coordinates times an EnvironmentMap texel at the interpolated normal-map
// coordinates, byte by byte. Exposed so that its four-wide span can be
// checked against the plain per-pixel rule.
#pragma once

#include <array>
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

// The values an edge or a row end carries: the depth and the four map
// coordinates (tex u, tex v, env u, env v), each * 256, the coordinates side
// by side in one register. The walk steps them there and the span takes its
// differences from there; kept as an array they were written by scalar
// stores and read back as four lanes, a round trip through memory per row
// end.
struct DoubleTexValues {
    __m128i map;  // tex u, tex v, env u, env v
    int32_t depth;
};

// The edge arithmetic of ReciprocalEdges<5> with the coordinates four lanes
// at a time: x and depth slopes truncate, each coordinate slope is
// (end - start) * 256 * r in single precision with r = 1 / dy, rounded to
// nearest. The lane operations round as the scalar ones do (the same
// conversions in the default mode, the same single-precision product), so
// every edge value equals that of ReciprocalEdges<5>.
struct DoubleTexEdges {
    using Vertex = FixedVertex<5>;  // depth, tex u, tex v, env u, env v
    using Values = DoubleTexValues;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<8>(dx, dy); }
    static Values start(const Vertex& v) { return {_mm_slli_epi32(lanes_of(v.value, 1), 8), v.value[0] * 256}; }
    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        // The differences stay below 2^16, so * 256 is exact in single
        // precision and only the product with r rounds before the conversion.
        const __m128i difference = _mm_slli_epi32(_mm_sub_epi32(lanes_of(to.value, 1), lanes_of(from.value, 1)), 8);
        const __m128 r = _mm_set1_ps(1.0f / static_cast<float>(dy));
        return {_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(difference), r)),
                static_cast<int32_t>(truncated_slope<8>(to.value[0] - from.value[0], dy))};
    }
    // As TruncatedEdges: the products wrap in 32 bits as the int64 product
    // cast back does, so rows steps at once equal stepping row by row.
    static void advance(Values& a, const Values& slope, int32_t rows) {
        a.map = _mm_add_epi32(a.map, _mm_mullo_epi32(slope.map, _mm_set1_epi32(rows)));
        a.depth += static_cast<int32_t>(int64_t{slope.depth} * rows);
    }
};

// Edges carry the depth and tex u, tex v, env u, env v (the 16-bit
// coordinates taken as unsigned), each * 256; x and depth slopes truncate,
// the coordinate slopes round (DoubleTexEdges). In a span the depth slope
// is (zR - zL) / width, truncating, each coordinate slope the rounded
// single-precision quotient; a left clip moves every attribute by its slope
// times the pixels cut off. Pixel i has attribute a_L + i * slope; a pixel
// nearer than the stored depth stores its depth and its
// double_textured_color. Spans go in groups of four (lane k at a_L + k *
// slope, every group adding four slopes), the rest one at a time; a group
// whose four pixels are all hidden reads no texel.
struct DoubleTexturedRule {
    using Edges = DoubleTexEdges;
    struct Constants {
        const uint32_t* texture_map;
        const uint32_t* environment_map;
    };
    using SpanEnd = DoubleTexValues;
    // A row end as the array of its five values, depth first.
    using EndValues = std::array<int32_t, 5>;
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
    // The first pixel of row with the values of end.
    static void fill_single_pixel(const SpanRow& row, const Constants& k, const SpanEnd& end) {
        alignas(16) int32_t value[N];
        value[0] = end.depth;
        store4(&value[1], end.map);
        plot_if_nearer(row, 0, value[0], [&] { return color(k, value); });
    }
    // The same span from ends given as arrays.
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const EndValues& left, const EndValues& right) {
        fill_span(t, k, y, s, SpanEnd{lanes_of(left, 1), left[0]}, SpanEnd{lanes_of(right, 1), right[0]});
    }
};

#if TESSALINE_EIGHT_LANES
// The same technique with eight-lane spans, for processors with AVX2. Every
// group, the last one included, has its lanes past the span's end switched
// off, so a span of up to eight pixels is one group; where the last group
// would reach past the end of the buffers the plain rule draws the span, and
// an unclipped single pixel is drawn as on the four-lane path.
// Lane k of a group at pixel i holds a_L + (i + k) * slope, the depth slope
// the truncated quotient, so the pixels are those of DoubleTexturedRule.
struct DoubleTexturedRuleEightWide {
    using Edges = DoubleTexturedRule::Edges;
    using Constants = DoubleTexturedRule::Constants;
    using SpanEnd = DoubleTexturedRule::SpanEnd;
    using EndValues = DoubleTexturedRule::EndValues;
    static constexpr int32_t FIRST_ROW = DoubleTexturedRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    // The same span from ends given as arrays (AVX2 only).
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const EndValues& left, const EndValues& right);
};
#endif

// draw_double_textured_triangle's two paths, chosen once at start-up: groups
// of four (SSE4.1) and groups of eight (only where the processor has AVX2).
void draw_double_textured_triangle_four_wide(const DoubleTexVertex& v0, const DoubleTexVertex& v1,
                                             const DoubleTexVertex& v2, const uint32_t* environment_map,
                                             const uint32_t* texture_map, const RasterTarget& t);
#if TESSALINE_EIGHT_LANES
void draw_double_textured_triangle_eight_wide(const DoubleTexVertex& v0, const DoubleTexVertex& v1,
                                              const DoubleTexVertex& v2, const uint32_t* environment_map,
                                              const uint32_t* texture_map, const RasterTarget& t);
#endif

// texture_map and environment_map are 512 x 512 entries.
void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2,
                                   const uint32_t* environment_map, const uint32_t* texture_map, const RasterTarget& t);
