// The Gouraud-and-texture triangle: a TextureMap texel scaled channel by
// channel by a light color interpolated from the three vertices, all in
// truncating integer arithmetic. Exposed so that its span and its pixel rule
// can be checked on their own.
#pragma once

#include <array>
#include <cstdint>

#include "math/simd.h"
#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

struct GouraudTexVertex {
    ScreenPoint pos;
    int16_t depth;
    ChannelColor light;  // each channel 0..255
    TexelCoord tex;      // TextureMap column u and row v
};

// The color of one pixel from its 24.8 values: for the blue, green and red
// bytes k, (texel byte k * (light k >> 8)) >> 8, so light 255 gives 255/256 of
// the texel and 0 black. The fourth byte is 0. A light channel beyond 255
// (never handed in by the frame) is limited to 255 so that no byte spills.
inline uint32_t gouraud_textured_color(const uint32_t* texture_map, uint32_t blue, uint32_t green, uint32_t red,
                                       uint32_t tex_u, uint32_t tex_v) {
    const uint32_t texel = texture_map[wrapped_map_index(tex_u, tex_v)];
    auto scaled = [texel](uint32_t light, int shift) {
        const uint32_t l = light >> 8 < 255u ? light >> 8 : 255u;
        return ((((texel >> shift) & 0xFFu) * l) >> 8) << shift;
    };
    return scaled(blue, 0) | scaled(green, 8) | scaled(red, 16);
}

// (difference / width) truncating toward zero in each lane, for |difference|
// < 2^24 and width >= 1: both convert to single precision exactly, and the
// quotient, rounded once, cannot reach the next integer away from zero (that
// lies at least 1 / width beyond it, more than the rounding error of
// |quotient| * 2^-24), so truncating it gives the integer quotient. One
// four-lane division instead of four integer ones.
inline __m128i truncated_span_slopes4(__m128i difference, int32_t width) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(difference), _mm_set1_ps(static_cast<float>(width))));
}

#if TESSALINE_EIGHT_LANES
// truncated_span_slopes4 for the narrower spans from a product, without a
// division: 1 / width in double precision, made larger by a relative 2^-45,
// times a difference d (|d| < 2^24, exact in a double) exceeds |d / width| in
// magnitude by less than 2^24 * 2^-44 = 2^-20 and never falls short of it
// (each rounding is below 2^-52 of its value), while a quotient that is not a
// whole number lies at least 1 / width > 2^-6 short of the next one away from
// zero; so truncating the product gives the integer quotient.
inline constexpr int32_t SPAN_RECIPROCAL_COUNT = 64;
inline constexpr std::array<double, SPAN_RECIPROCAL_COUNT> SPAN_RECIPROCALS = [] {
    std::array<double, SPAN_RECIPROCAL_COUNT> r{};
    for (int32_t w = 1; w < SPAN_RECIPROCAL_COUNT; ++w) r[w] = 1.0 / w * (1.0 + 0x1p-45);
    return r;
}();

// (difference / width) truncating toward zero in each lane, for |difference|
// < 2^24 and 1 <= width < SPAN_RECIPROCAL_COUNT.
[[gnu::target("avx2")]] inline __m128i reciprocal_span_slopes4(__m128i difference, int32_t width) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(difference), _mm256_set1_pd(SPAN_RECIPROCALS[width])));
}

// The same for lanes 0 and 1; lanes 2 and 3 are 0.
[[gnu::target("avx2")]] inline __m128i reciprocal_span_slopes2(__m128i difference, int32_t width) {
    return _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(difference), _mm_set1_pd(SPAN_RECIPROCALS[width])));
}

// truncated_span_slopes4 of the first LANES lanes (4, or 2 with lanes 2 and 3
// zero) as the eight-lane spans take it: from the reciprocal where the span
// is narrower than SPAN_RECIPROCAL_COUNT (nearly all spans of a finely
// divided mesh), by the division otherwise.
template <int LANES = 4>
[[gnu::target("avx2")]] inline __m128i eight_lane_span_slopes(__m128i difference, int32_t width) {
    static_assert(LANES == 4 || LANES == 2);
    if (width >= SPAN_RECIPROCAL_COUNT) return truncated_span_slopes4(difference, width);
    if constexpr (LANES == 4) {
        return reciprocal_span_slopes4(difference, width);
    } else {
        return reciprocal_span_slopes2(difference, width);
    }
}
#endif

// A walk vertex with the values in two vectors: depth, blue, green, red, and
// tex u, tex v, 0, 0 (the channels and the coordinates taken as unsigned
// 16-bit values). The walk's sort swaps vertices: records of separate 32-bit
// values were built and swapped in memory, then reloaded as vectors from the
// narrower stores just made; vectors stay in registers.
struct GouraudTexturedVertex {
    ScreenPoint pos;
    __m128i shade;
    __m128i tex;
};

// The walk vertex of a GouraudTexVertex, read field by field: the caller has
// just stored the fields one by one, and one wider load spanning several of
// those stores would wait for them to reach the cache.
inline GouraudTexturedVertex gouraud_textured_vertex(const GouraudTexVertex& v) {
    return {v.pos, _mm_setr_epi32(v.depth, v.light.blue, v.light.green, v.light.red),
            _mm_setr_epi32(static_cast<uint16_t>(v.tex.u), static_cast<uint16_t>(v.tex.v), 0, 0)};
}

// The walk's edge arithmetic exactly as TruncatedEdges<6> does it (depth,
// blue, green, red, tex u and tex v, each * 256, every slope truncating), but
// with the values in two vectors: a row hands its ends to the span in
// registers, where arrays in memory, written by the walk in other widths than
// the span reads them, stall every span's first loads. The edge slopes are
// four-lane quotients too: a difference of 16-bit values times 256 stays
// below 2^24. So is the x slope's dx * 256 for |dx| <= 65535, which makes its
// single-precision quotient truncated the integer one, without a 64-bit
// integer division.
struct GouraudTexturedEdges {
    using Vertex = GouraudTexturedVertex;
    struct Values {
        __m128i shade;  // depth, blue, green, red
        __m128i tex;    // tex u, tex v, 0, 0
    };
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return single_precision_x_slope(dx, dy); }
    static Values start(const Vertex& v) { return {_mm_slli_epi32(v.shade, 8), _mm_slli_epi32(v.tex, 8)}; }
    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        return {truncated_span_slopes4(_mm_slli_epi32(_mm_sub_epi32(to.shade, from.shade), 8), dy),
                truncated_span_slopes4(_mm_slli_epi32(_mm_sub_epi32(to.tex, from.tex), 8), dy)};
    }
    // The low 32 bits of each product, as TruncatedEdges keeps them.
    static void advance(Values& a, const Values& slope, int32_t rows) {
        const __m128i r = _mm_set1_epi32(rows);
        a.shade = _mm_add_epi32(a.shade, _mm_mullo_epi32(slope.shade, r));
        a.tex = _mm_add_epi32(a.tex, _mm_mullo_epi32(slope.tex, r));
    }
};

// A span after clipping: the values at its first candidate pixel and their
// per-pixel slopes, laid out as the edges carry them.
struct GouraudTexturedSpan {
    __m128i shade, tex;
    __m128i shade_slope, tex_slope;
};

// Every per-pixel slope is (aR - aL) / width, truncating, and a left clip
// moves every attribute by its slope times the pixels cut off. Every value
// lies between its vertices' 16-bit values * 256, so every difference is
// below 2^24 in magnitude, as the four-lane quotients ask; every product with
// the pixels cut off is smaller in magnitude than its difference.
inline GouraudTexturedSpan gouraud_textured_span(const SpanExtent& s, const GouraudTexturedEdges::Values& left,
                                                 const GouraudTexturedEdges::Values& right) {
    const int32_t width = s.width();
    const __m128i shade_slope = truncated_span_slopes4(_mm_sub_epi32(right.shade, left.shade), width);
    const __m128i tex_slope = truncated_span_slopes4(_mm_sub_epi32(right.tex, left.tex), width);
    const __m128i skipped = _mm_set1_epi32(s.skipped());
    return {_mm_add_epi32(left.shade, _mm_mullo_epi32(shade_slope, skipped)),
            _mm_add_epi32(left.tex, _mm_mullo_epi32(tex_slope, skipped)), shade_slope, tex_slope};
}

// The span ends as the walk leaves them, from the six values in the order of
// the edges (for the tests of the span on its own).
inline GouraudTexturedEdges::Values gouraud_textured_end(const std::array<int32_t, 6>& a) {
    return {_mm_setr_epi32(a[0], a[1], a[2], a[3]), _mm_setr_epi32(a[4], a[5], 0, 0)};
}

// In a span pixel i has attribute a_L + i * slope (GouraudTexturedSpan); a
// pixel nearer than the stored depth stores its depth and its
// gouraud_textured_color. Spans of four pixels or more go in groups of four,
// which give the same pixels (every value is a_L + i * slope exactly), the
// rest one at a time.
struct GouraudTexturedRule {
    using Edges = GouraudTexturedEdges;
    struct Constants {
        const uint32_t* texture_map;
    };
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 6;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // gouraud_textured_color of one pixel from its values as the edges lay
    // them out, the three channels side by side as packed 16-bit lanes (the
    // fourth light lane 0), multiplied in one operation.
    static uint32_t color(const Constants& k, __m128i shade, __m128i tex) {
        const uint32_t texel = k.texture_map[wrapped_map_index(static_cast<uint32_t>(_mm_cvtsi128_si32(tex)),
                                                               static_cast<uint32_t>(_mm_extract_epi32(tex, 1)))];
        // The logical shift leaves values below 2^24, which the signed pack
        // saturates to 65535 and the minimum brings to 255; the byte shift
        // drops the depth and brings in the zero lane.
        const __m128i whole = _mm_srli_epi32(shade, 8);
        const __m128i light =
            _mm_min_epu16(_mm_srli_si128(_mm_packus_epi32(whole, _mm_setzero_si128()), 2), _mm_set1_epi16(255));
        const __m128i product =
            _mm_mullo_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(texel))), light);
        const __m128i high = _mm_srli_epi16(product, 8);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(high, high)));
    }
    // The same for four pixels, lane k of value a being pixel k's value a in
    // the order of the edges, the products as 16-bit lanes: blue and red side
    // by side in each 32-bit lane against texel bytes 0 and 2, green against
    // byte 1; no product exceeds 255 * 255.
    static __m128i colors4(const Constants& k, const __m128i (&v)[N]) {
        const __m128i texel = gather4(k.texture_map, wrapped_map_index4(v[4], v[5]));
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i blue = _mm_min_epu32(_mm_srli_epi32(v[1], 8), byte);
        const __m128i green = _mm_min_epu32(_mm_srli_epi32(v[2], 8), byte);
        const __m128i red = _mm_min_epu32(_mm_srli_epi32(v[3], 8), byte);
        const __m128i blue_red_products = _mm_mullo_epi16(_mm_and_si128(texel, _mm_set1_epi32(0x00FF00FF)),
                                                          _mm_or_si128(blue, _mm_slli_epi32(red, 16)));
        // The 16-bit shift puts texel byte 1 in the low half of each lane
        // and byte 3 in the high half, where green's high half (0) clears it.
        // (The same as a 32-bit shift and a mask of 0xFF, one operation less;
        // and the form emcc 3.1.6 compiles without looping forever.)
        const __m128i green_product = _mm_mullo_epi16(_mm_srli_epi16(texel, 8), green);
        return _mm_or_si128(_mm_srli_epi16(blue_red_products, 8), _mm_and_si128(green_product, _mm_set1_epi32(0xFF00)));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// The same for spans whose light values all lie in 0 .. 65535 (those of
// vertex lights of 0..255): in the groups of four blue and red lie side by
// side in the 16-bit halves of one value and no channel exceeds 255, so they
// need no limits; the pixels are those of the plain rule for such spans.
struct GouraudTexturedRuleLightBytes {
    using Edges = GouraudTexturedEdges;
    using Constants = GouraudTexturedRule::Constants;
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = GouraudTexturedRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

#if TESSALINE_EIGHT_LANES
// The same technique with eight-lane spans, for processors with AVX2: every
// span of two to eight pixels is one group, its lanes past the span's end
// switched off (read and written back unchanged), a longer one groups of
// eight the same way; the pixels are those of the plain rule.
struct GouraudTexturedRuleEightWide {
    using Edges = GouraudTexturedEdges;
    using Constants = GouraudTexturedRule::Constants;
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = GouraudTexturedRule::FIRST_ROW;
    static constexpr int N = GouraudTexturedRule::N;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // colors4 for eight pixels, the products as 16-bit lanes: blue and red
    // side by side in each 32-bit lane against texel bytes 0 and 2, green
    // against byte 1; no product exceeds 255 * 255. Only the lanes in wanted
    // are asked for; back is 7 where the texture u falls along the span, else
    // 0 (which way the texels run from lane 0, where they lie close).
    [[gnu::target("avx2")]] static __m256i colors8(const Constants& k, const __m256i (&v)[N], __m256i wanted,
                                                   uint32_t back);
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, SpanEnd left, SpanEnd right);
};

// The same for spans whose light values all lie in 0 .. 65535 (those of
// vertex lights of 0..255): blue and red side by side in the 16-bit halves of
// one value, no channel beyond 255, so no limits; the pixels are those of the
// plain rule for such spans.
struct GouraudTexturedRuleEightWideLightBytes {
    using Edges = GouraudTexturedEdges;
    using Constants = GouraudTexturedRule::Constants;
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = GouraudTexturedRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, SpanEnd left, SpanEnd right);
};
#endif

// draw_gouraud_textured_triangle's two paths, chosen once at start-up: groups
// of four (SSE4.1) and groups of eight (only where the processor has AVX2).
void draw_gouraud_textured_triangle_four_wide(const GouraudTexVertex& v0, const GouraudTexVertex& v1,
                                              const GouraudTexVertex& v2, const uint32_t* texture_map,
                                              const RasterTarget& t);
#if TESSALINE_EIGHT_LANES
void draw_gouraud_textured_triangle_eight_wide(const GouraudTexVertex& v0, const GouraudTexVertex& v1,
                                               const GouraudTexVertex& v2, const uint32_t* texture_map,
                                               const RasterTarget& t);
#endif

// texture_map is 512 x 512 entries.
void draw_gouraud_textured_triangle(const GouraudTexVertex& v0, const GouraudTexVertex& v1, const GouraudTexVertex& v2,
                                    const uint32_t* texture_map, const RasterTarget& t);
