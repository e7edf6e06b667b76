// The technique of the textured triangle, as the triangle walk drives it (see
// triangle_walk.h), its plain per-pixel rule beside its four-wide span kernel.
#pragma once

#include <cstdint>

#include "math/map_grid.h"
#include "math/simd.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

// Edges carry depth, u and v, each * 256, and a row hands all three on with
// their fraction bits. In the span every slope is (aR - aL) / width, the left
// clip moves each value exactly, and pixel i shows, unchanged, the map's
// texel at (v >> 8) * 512 + (u >> 8) of its interpolated u and v.
struct TexturedRule {
    using Edges = TruncatedEdges<3>;  // depth, u, v
    struct Constants {
        const uint32_t* map;  // MAP_TEXEL_COUNT texels
    };
    struct SpanEnd {
        int32_t depth, u, v;  // 24.8
    };
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 3;

    // The triangle is drawn only with every texel coordinate in 0..511, and
    // the interpolation never leaves the range of the vertices' values, so
    // the index is always texel (u >> 8, v >> 8) itself; the wrapped index
    // keeps it inside the map whatever the arithmetic, at no cost.
    static SpanEnd span_end(const Edges::Values& v) { return {v[0], v[1], v[2]}; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return k.map[wrapped_map_index(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]))];
    }
    static __m128i colors4(const Constants& k, const __m128i (&v)[N]) {
        return gather4(k.map, wrapped_map_index4(v[1], v[2]));
    }
    // The span as the walk draws it (see TexturedLanes), from ends in this
    // form.
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// The same walk with depth, u and v side by side in lanes 0, 1 and 2 of one
// vector (lane 3 zero) on the edges and at the span ends. Each row then hands
// its ends over in registers, where ends kept as arrays are written by scalar
// stores and read back by a vector load that must wait for them; and the
// slopes of an edge, like those of a span, are one four-lane division, its x
// slope one more in single precision instead of a 64-bit integer division.
//
// Every slope stays the truncated integer quotient: the vertices' positions
// and values are 16-bit (u and v even 0..511), so every difference * 256 an
// edge divides by dy, and every difference of two ends a span divides by its
// width, is below 2^24 in magnitude, and there the single-precision quotient,
// truncated, equals the integer one (see truncated_span_slopes4).
struct TexturedLanes {
    struct Edges {
        using Vertex = FixedVertex<3>;
        using Values = __m128i;
        static constexpr int X_FRACTION_BITS = 8;

        static int64_t x_slope(int32_t dx, int32_t dy) { return single_precision_x_slope(dx, dy); }
        static Values start(const Vertex& v) { return _mm_slli_epi32(lanes_of(v), 8); }
        static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
            return truncated_span_slopes4(_mm_slli_epi32(_mm_sub_epi32(lanes_of(to), lanes_of(from)), 8), dy);
        }
        // Wraps as the 32-bit sum of rows steps does, so this equals stepping
        // row by row.
        static void advance(Values& a, const Values& slope, int32_t rows) {
            a = _mm_add_epi32(a, _mm_mullo_epi32(slope, _mm_set1_epi32(rows)));
        }
        static __m128i lanes_of(const Vertex& v) { return _mm_setr_epi32(v.value[0], v.value[1], v.value[2], 0); }
    };
    using Constants = TexturedRule::Constants;
    using SpanEnd = __m128i;
    static constexpr int32_t FIRST_ROW = TexturedRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// The four-lane path of draw_textured_triangle, for the tests to draw with it.
void draw_textured_triangle_four_wide(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1,
                                      TexelCoord uv1, ScreenPoint p2, int16_t z2, TexelCoord uv2, const uint32_t* map,
                                      const RasterTarget& t);

#if TESSALINE_EIGHT_LANES
// The same walk and ends, spans of five pixels or more in groups of eight
// (AVX2), the last with its lanes past the span's end switched off; shorter
// ones as TexturedLanes draws them. Compiled for AVX2 by its target
// attribute and called only where draw_textured_triangle found it at
// start-up.
struct TexturedLanesEightWide {
    using Edges = TexturedLanes::Edges;
    using Constants = TexturedLanes::Constants;
    using SpanEnd = TexturedLanes::SpanEnd;
    static constexpr int32_t FIRST_ROW = TexturedLanes::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, SpanEnd left, SpanEnd right);
};

// Its eight-lane path.
void draw_textured_triangle_eight_wide(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1,
                                       TexelCoord uv1, ScreenPoint p2, int16_t z2, TexelCoord uv2, const uint32_t* map,
                                       const RasterTarget& t);
#endif

// Pixel i of a span whose values there are (depth, u, v) in lanes 0..2. u
// and v come out together as one 64-bit half, one transfer instead of two.
// The texel is read before the depth test is decided (its index is wrapped
// into the map, so the read is always inside), and plotted without a branch.
inline void plot_texel(const SpanRow& row, const uint32_t* map, ptrdiff_t i, __m128i value) {
    const uint64_t uv = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(value, 4)));
    plot_nearer(row, i, _mm_cvtsi128_si32(value),
                map[wrapped_map_index(static_cast<uint32_t>(uv), static_cast<uint32_t>(uv >> 32))]);
}

// Groups of four from pixel 0 of a span whose values there are value (depth,
// u and v in lanes 0..2), lane k of the group at pixel i being value + (i +
// k) * slope: those starting below whole_end are drawn, and the next one is
// handed back with its first pixel.
struct TexturedGroups {
    __m128i value[TexturedRule::N];
    int32_t at;
};

inline TexturedGroups textured_groups(const SpanRow& row, const TexturedLanes::Constants& k, __m128i value,
                                      __m128i slope, int32_t whole_end) {
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    TexturedGroups groups = {
        {_mm_add_epi32(_mm_shuffle_epi32(value, 0x00), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x00), lane)),
         _mm_add_epi32(_mm_shuffle_epi32(value, 0x55), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x55), lane)),
         _mm_add_epi32(_mm_shuffle_epi32(value, 0xAA), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0xAA), lane))},
        0};
    if (whole_end > 0) {
        const __m128i step[TexturedRule::N] = {_mm_slli_epi32(_mm_shuffle_epi32(slope, 0x00), 2),
                                               _mm_slli_epi32(_mm_shuffle_epi32(slope, 0x55), 2),
                                               _mm_slli_epi32(_mm_shuffle_epi32(slope, 0xAA), 2)};
        for (; groups.at < whole_end; groups.at += 4) {
            const DepthGroup g = depth_test4(row, groups.at, groups.value[0]);
            if (g.bits != 0) store4_passing(row, groups.at, g, groups.value[0], TexturedRule::colors4(k, groups.value));
            for (int a = 0; a < TexturedRule::N; ++a) groups.value[a] = _mm_add_epi32(groups.value[a], step[a]);
        }
    }
    return groups;
}

// The group handed back by textured_groups as the last of a span of count
// pixels, its lanes from the span's end on switched off.
inline void draw_last_texel_group(const SpanRow& row, const TexturedLanes::Constants& k, const TexturedGroups& groups,
                                  int32_t count) {
    DepthGroup g = depth_test4(row, groups.at, groups.value[0]);
    g.pass = _mm_and_si128(g.pass, _mm_cmpgt_epi32(_mm_set1_epi32(count - groups.at), _mm_setr_epi32(0, 1, 2, 3)));
    if (!_mm_testz_si128(g.pass, g.pass)) {
        store4_passing(row, groups.at, g, groups.value[0], TexturedRule::colors4(k, groups.value));
    }
}

// A third of the spans of a finely divided mesh are under four pixels and
// never reach a group, a seventh are a single pixel: those skip the set-up of
// the lanes, and an unclipped single pixel needs no slopes at all, since
// pixel 0 has the left end's values.
inline void TexturedLanes::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                     SpanEnd left, SpanEnd right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    if (count == 1 && s.skipped() == 0) {
        plot_texel(row, k.map, 0, left);
        return;
    }
    // The ends lie between the vertices' values, so every difference is
    // below 2^24 in magnitude; the products with skipped < width are exact.
    const __m128i slope = truncated_span_slopes4(_mm_sub_epi32(right, left), s.width());
    __m128i value = _mm_add_epi32(left, _mm_mullo_epi32(slope, _mm_set1_epi32(s.skipped())));
    // Groups of four, the last one with its lanes past the span's end
    // switched off (read and written back unchanged; their texel indices
    // are wrapped into the map like all others): a span of two or three
    // pixels, or the remainder of a longer one, is one group instead of a
    // loop of single pixels whose depth tests and exit are mispredicted.
    // Where that group would reach past the buffers, the count mod 4
    // remaining pixels go one at a time instead.
    if (((count + 3) & ~3) <= row.room) {
        draw_last_texel_group(row, k, textured_groups(row, k, value, slope, count - 4), count);
        return;
    }
    int32_t i = 0;
    if (count >= 4) {
        i = textured_groups(row, k, value, slope, count - 3).at;
        value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(i)));
    }
    // The count mod 4 remaining pixels, or a short span, one at a time.
    for (; i < count; ++i) {
        plot_texel(row, k.map, i, value);
        value = _mm_add_epi32(value, slope);
    }
}
