// The technique of the Gouraud triangle, as the triangle walk drives it (see
// triangle_walk.h), its plain per-pixel rule beside its four-wide span kernel.
#pragma once

#include <cstdint>

#include <algorithm>

#include "math/simd.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

// Edges carry depth, blue, green and red, each * 256. A row hands on the ends'
// depths with their fraction bits but the channels as whole numbers (the edge
// value shifted right by 8 with sign). In the span the depth slope is
// (zR - zL) / width and each channel slope ((cR - cL) * 256) / width; a left
// clip moves the depth exactly and each channel by (dc * skipped) >> 8, so the
// channel at the border is again a whole number. Pixel i then has depth
// zL + i * dz and channel values cL * 256 + i * dc; it shows each channel
// shifted right by 8 and limited to 0..255, alpha 255.
struct GouraudRule {
    using Edges = TruncatedEdges<4>;  // depth, blue, green, red
    struct Constants {};
    struct SpanEnd {
        int32_t depth;             // 24.8
        int32_t blue, green, red;  // whole channel values
    };
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 4;  // depth, blue, green, red, all 24.8
    // A plain pixel (four products, three clamps) costs about a group.
    static constexpr bool MASKED_TAIL = true;

    static SpanEnd span_end(const Edges::Values& v) { return {v[0], v[1] >> 8, v[2] >> 8, v[3] >> 8}; }
    // The values at the first candidate pixel and their per-pixel slopes.
    // Inline: both span paths, each in its own translation unit, set up the span here.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);

    // The left clip rounds a channel's start down to a whole number while its
    // slope keeps its fraction, so a falling channel can end up to 254/256
    // below the value it falls towards: a channel running down to 0 can reach
    // -1 after the shift. Limiting every channel to 0..255 keeps such a pixel
    // black in that channel instead of spilling ones into its neighbours and
    // its alpha byte.
    static uint32_t channel_byte(int32_t value) { return static_cast<uint32_t>(std::clamp(value >> 8, 0, 255)); }
    static __m128i channel_bytes(__m128i value) {
        return _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(value, 8), _mm_setzero_si128()), _mm_set1_epi32(255));
    }
    static uint32_t color(const Constants&, const int32_t (&v)[N]) {
        return 0xFF000000u | channel_byte(v[3]) << 16 | channel_byte(v[2]) << 8 | channel_byte(v[1]);
    }
    static __m128i colors4(const Constants&, const __m128i (&v)[N]) {
        return _mm_or_si128(
            _mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)), _mm_slli_epi32(channel_bytes(v[3]), 16)),
            _mm_or_si128(_mm_slli_epi32(channel_bytes(v[2]), 8), channel_bytes(v[1])));
    }
#if TESSALINE_EIGHT_LANES
    [[gnu::target("avx2")]] static __m256i channel_bytes8(__m256i value) {
        return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(value, 8), _mm256_setzero_si256()),
                                _mm256_set1_epi32(255));
    }
    // The limits by saturating packs: 32 to signed 16 bits keeps every
    // value's sign and keeps it above 255 if it was, 16 to unsigned 8 bits
    // then limits to 0..255, so the two give the limited channel. The packs
    // work within each half, which then holds its four pixels' bytes channel
    // by channel (blue, green, red, alpha); one shuffle puts them pixel by
    // pixel.
    [[gnu::target("avx2")]] static __m256i colors8(const Constants&, const __m256i (&v)[N]) {
        const __m256i blue_green = _mm256_packs_epi32(_mm256_srai_epi32(v[1], 8), _mm256_srai_epi32(v[2], 8));
        const __m256i red_alpha = _mm256_packs_epi32(_mm256_srai_epi32(v[3], 8), _mm256_set1_epi32(255));
        const __m256i channels = _mm256_packus_epi16(blue_green, red_alpha);
        const __m256i by_pixel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                                  5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        return _mm256_shuffle_epi8(channels, by_pixel);
    }
#endif
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

inline LinearSpan<GouraudRule::N> GouraudRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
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

// A vertex with depth, blue, green and red in the lanes of one vector. The
// walk's sort swaps vertices: a record of a 16-bit position and four 32-bit
// values was built and swapped in memory, its values reloaded as one vector
// from narrower stores that had just been made; a vector stays in a register.
struct GouraudVertex {
    ScreenPoint pos;
    __m128i value;
};

// The vertex of the values as 16-bit inputs give them.
inline GouraudVertex gouraud_vertex(ScreenPoint p, int16_t z, ChannelColor c) {
    return {p, _mm_setr_epi32(z, c.blue, c.green, c.red)};
}

// The values of GouraudRule kept in one four-lane vector (depth, blue,
// green, red) from the edges to the pixels. The walk stores and reloads a
// span end of separate 32-bit values for every row, and the span divides it
// four times; here a span end stays in a register and its four slopes come
// from one four-lane division. The pixels are those of GouraudRule:
// - every edge and span slope is a truncated quotient of a difference below
//   2^24 in magnitude (16-bit vertex values times 256, and the edge values
//   stay between their vertices' values), which truncated_span_slopes4 forms
//   exactly; the x slope, dx * 256 / dy with |dx| <= 65535, too;
// - a channel end shifted right by 8 and multiplied by 256 is the edge value
//   with its low 8 bits cleared, and so is a product shifted right by 8 and
//   back: the span end keeps the depth whole and clears the channels' low
//   bits, and the left clip adds (slope * skipped) with the same bits cleared.
struct GouraudVectorEdges {
    using Vertex = GouraudVertex;
    using Values = __m128i;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return single_precision_x_slope(dx, dy); }
    static __m128i start(const Vertex& v) { return _mm_slli_epi32(v.value, 8); }
    static __m128i slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        return truncated_span_slopes4(_mm_slli_epi32(_mm_sub_epi32(to.value, from.value), 8), dy);
    }
    // Products of 32-bit lanes keep their low 32 bits, as the 64-bit
    // products of TruncatedEdges cast back do.
    static void advance(__m128i& a, __m128i slope, int32_t rows) {
        a = _mm_add_epi32(a, _mm_mullo_epi32(slope, _mm_set1_epi32(rows)));
    }
};

// A clipped Gouraud span as lanes depth, blue, green, red: the values at its
// first candidate pixel and their per-pixel slopes, those of GouraudRule::span.
struct GouraudSpanLanes {
    __m128i value;
    __m128i slope;
};

// The depth lane whole, the channel lanes with their low 8 bits cleared.
inline __m128i gouraud_whole_channels(__m128i v) {
    return _mm_and_si128(v, _mm_setr_epi32(-1, ~0xFF, ~0xFF, ~0xFF));
}

// SLOPES is truncated_span_slopes4, or a function of the same quotients.
template <__m128i (*SLOPES)(__m128i, int32_t) = truncated_span_slopes4>
inline GouraudSpanLanes gouraud_span_lanes(const SpanExtent& s, __m128i left, __m128i right) {
    const __m128i slope = SLOPES(_mm_sub_epi32(right, left), s.width());
    // An unclipped span (nearly all of them) starts at its left end, without
    // waiting for the slopes.
    if (s.skipped() == 0) return {left, slope};
    // Exact: every product is smaller in magnitude than its difference.
    const __m128i moved = _mm_mullo_epi32(slope, _mm_set1_epi32(s.skipped()));
    return {_mm_add_epi32(left, gouraud_whole_channels(moved)), slope};
}

// GouraudRule::span_end as the lanes of a GouraudSpanLanes value.
inline __m128i gouraud_span_end_lanes(const GouraudRule::SpanEnd& e) {
    return _mm_setr_epi32(e.depth, e.blue * 256, e.green * 256, e.red * 256);
}

// The color of the pixel whose values are the lanes of v, as GouraudRule::color.
inline uint32_t gouraud_color_of_lanes(__m128i v) {
    const __m128i bytes = _mm_shuffle_epi8(GouraudRule::channel_bytes(v),
                                           _mm_setr_epi8(4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    return 0xFF000000u | static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
}

// The span's pixels with GouraudRule's plain rule, for spans whose groups
// would reach past the end of the buffers.
inline void fill_gouraud_lanes_plain(const SpanRow& row, const GouraudSpanLanes& s, int32_t count) {
    LinearSpan<GouraudRule::N> span;
    store4(span.value, s.value);
    store4(span.slope, s.slope);
    fill_span_scalar<GouraudRule>(row, {}, span, count);
}

// Groups of four, the last with its lanes past the span's end switched off,
// as fill_span_four_wide draws GouraudRule (SSE4.1).
inline void fill_gouraud_lanes_four_wide(const SpanRow& row, const GouraudSpanLanes& s, int32_t count) {
    if (((count + 3) & ~3) > row.room) {
        fill_gouraud_lanes_plain(row, s, count);
        return;
    }
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i group_step = _mm_slli_epi32(s.slope, 2);
    __m128i value[GouraudRule::N] = {_mm_shuffle_epi32(s.value, 0x00), _mm_shuffle_epi32(s.value, 0x55),
                                     _mm_shuffle_epi32(s.value, 0xAA), _mm_shuffle_epi32(s.value, 0xFF)};
    const __m128i slope[GouraudRule::N] = {_mm_shuffle_epi32(s.slope, 0x00), _mm_shuffle_epi32(s.slope, 0x55),
                                           _mm_shuffle_epi32(s.slope, 0xAA), _mm_shuffle_epi32(s.slope, 0xFF)};
    const __m128i step[GouraudRule::N] = {_mm_shuffle_epi32(group_step, 0x00), _mm_shuffle_epi32(group_step, 0x55),
                                          _mm_shuffle_epi32(group_step, 0xAA), _mm_shuffle_epi32(group_step, 0xFF)};
    for (int a = 0; a < GouraudRule::N; ++a) value[a] = _mm_add_epi32(value[a], _mm_mullo_epi32(slope[a], lane));
    for (int32_t i = 0; i < count; i += 4) {
        DepthGroup g = depth_test4(row, i, value[0]);
        g.pass = _mm_and_si128(g.pass, _mm_cmpgt_epi32(_mm_set1_epi32(count - i), lane));
        if (!_mm_testz_si128(g.pass, g.pass)) store4_passing(row, i, g, value[0], GouraudRule::colors4({}, value));
        for (int a = 0; a < GouraudRule::N; ++a) value[a] = _mm_add_epi32(value[a], step[a]);
    }
}

// A span of GouraudVectorEdges: an unclipped single pixel (a seventh of the
// spans of a finely divided mesh) takes the left end's values, pixel 0 of the
// span, without slopes.
template <__m128i (*SLOPES)(__m128i, int32_t) = truncated_span_slopes4, class Fill>
inline void fill_gouraud_span(const RasterTarget& t, int32_t y, const SpanExtent& s, __m128i left, __m128i right,
                              Fill&& fill) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    if (count == 1 && s.skipped() == 0) {
        plot_nearer(row, 0, _mm_cvtsi128_si32(left), gouraud_color_of_lanes(left));
        return;
    }
    fill(row, gouraud_span_lanes<SLOPES>(s, left, right), count);
}

// GouraudRule with GouraudVectorEdges and four-lane spans (SSE4.1).
struct GouraudRuleFourWide {
    using Edges = GouraudVectorEdges;
    using Constants = GouraudRule::Constants;
    using SpanEnd = __m128i;
    static constexpr int32_t FIRST_ROW = GouraudRule::FIRST_ROW;

    static __m128i span_end(__m128i v) { return gouraud_whole_channels(v); }
    static void fill_span(const RasterTarget& t, const Constants&, int32_t y, const SpanExtent& s, __m128i left,
                          __m128i right) {
        fill_gouraud_span(t, y, s, left, right, fill_gouraud_lanes_four_wide);
    }
};

#if TESSALINE_EIGHT_LANES
// The same with eight-lane spans, for processors with AVX2.
struct GouraudRuleEightWide {
    using Edges = GouraudVectorEdges;
    using Constants = GouraudRule::Constants;
    using SpanEnd = __m128i;
    static constexpr int32_t FIRST_ROW = GouraudRule::FIRST_ROW;

    static __m128i span_end(__m128i v) { return gouraud_whole_channels(v); }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, __m128i left, __m128i right);
};
#endif

// Row y's span of GouraudRuleFourWide and GouraudRuleEightWide on its own
// (the latter AVX2 only), from the span ends as GouraudRule hands them over.
void draw_gouraud_span_four_wide(const RasterTarget& t, int32_t y, const SpanExtent& s,
                                 const GouraudRule::SpanEnd& left, const GouraudRule::SpanEnd& right);
#if TESSALINE_EIGHT_LANES
void draw_gouraud_span_eight_wide(const RasterTarget& t, int32_t y, const SpanExtent& s,
                                  const GouraudRule::SpanEnd& left, const GouraudRule::SpanEnd& right);

// The eight-lane span fill on its own (AVX2 only).
void fill_gouraud_span_eight_wide(const SpanRow& row, const LinearSpan<GouraudRule::N>& s, int32_t count);
#endif

// draw_gouraud_triangle with its vertices already in vector form, for callers
// that gather the values themselves (the face loop). The three 6-byte colors
// of the plain signature travel packed in 64-bit registers, assembled from
// narrower stores that the packed load cannot take from the store buffer:
// the load waits for the stores to reach the cache, for every triangle.
void draw_gouraud_vertices(const GouraudVertex& v0, const GouraudVertex& v1, const GouraudVertex& v2,
                           const RasterTarget& t);

// draw_gouraud_triangle's two paths, chosen once at start-up: groups of four
// (SSE4.1) and groups of eight (only where the processor has AVX2), each also
// with its vertices in vector form.
void draw_gouraud_triangle_four_wide(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                     ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                     const RasterTarget& t);
void draw_gouraud_vertices_four_wide(const GouraudVertex& v0, const GouraudVertex& v1, const GouraudVertex& v2,
                                     const RasterTarget& t);
#if TESSALINE_EIGHT_LANES
void draw_gouraud_triangle_eight_wide(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                      ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                      const RasterTarget& t);
void draw_gouraud_vertices_eight_wide(const GouraudVertex& v0, const GouraudVertex& v1, const GouraudVertex& v2,
                                      const RasterTarget& t);
#endif
// True where the processor runs AVX2 code and the environment variable
// TESSALINE_FOUR_LANES is unset or empty (never where the eight-lane spans
// are not built).
bool cpu_has_avx2();
