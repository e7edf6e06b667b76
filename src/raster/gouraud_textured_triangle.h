// The Gouraud-and-texture triangle: a TextureMap texel scaled channel by
// channel by a light color interpolated from the three vertices, all in
// truncating integer arithmetic. Exposed so that its span and its pixel rule
// can be checked on their own.
#pragma once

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

// The walk exactly as the flat and Gouraud triangles do it, with six
// attributes besides x: depth, blue, green, red, tex u and tex v (the channels
// and the coordinates taken as unsigned 16-bit values), each * 256, every
// slope truncating. In a span every per-pixel slope is (aR - aL) / width,
// truncating, and a left clip moves every attribute by its slope times the
// pixels cut off. Pixel i has attribute a_L + i * slope; a pixel nearer than
// the stored depth stores its depth and its gouraud_textured_color. Spans of
// four pixels or more go in groups of four, which give the same pixels (every
// value is a_L + i * slope exactly), the rest one at a time.
struct GouraudTexturedRule {
    using Edges = TruncatedEdges<6>;
    struct Constants {
        const uint32_t* texture_map;
    };
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 6;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    // gouraud_textured_color with the three channels side by side as packed
    // 16-bit lanes (the fourth light lane 0), multiplied in one operation.
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        const uint32_t texel =
            k.texture_map[wrapped_map_index(static_cast<uint32_t>(v[4]), static_cast<uint32_t>(v[5]))];
        // The logical shift leaves values below 2^24, which the signed pack
        // saturates to 65535 and the minimum brings to 255.
        const __m128i whole = _mm_srli_epi32(_mm_setr_epi32(v[1], v[2], v[3], 0), 8);
        const __m128i light = _mm_min_epu16(_mm_packus_epi32(whole, whole), _mm_set1_epi16(255));
        const __m128i product =
            _mm_mullo_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(texel))), light);
        const __m128i high = _mm_srli_epi16(product, 8);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(high, high)));
    }
    // The same for four pixels, lane k from lane k of each value, the products
    // in 32-bit lanes.
    static __m128i colors4(const Constants& k, const __m128i (&v)[N]) {
        const __m128i texel = gather4(k.texture_map, wrapped_map_index4(v[4], v[5]));
        const __m128i byte = _mm_set1_epi32(0xFF);
        auto scaled = [&](const __m128i& light, int shift) {
            const __m128i l = _mm_min_epu32(_mm_srli_epi32(light, 8), byte);
            const __m128i t = _mm_and_si128(_mm_srli_epi32(texel, shift), byte);
            return _mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi32(t, l), 8), shift);
        };
        return _mm_or_si128(_mm_or_si128(scaled(v[1], 0), scaled(v[2], 8)), scaled(v[3], 16));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// texture_map is 512 x 512 entries.
void draw_gouraud_textured_triangle(const GouraudTexVertex& v0, const GouraudTexVertex& v1, const GouraudTexVertex& v2,
                                    const uint32_t* texture_map, const RasterTarget& t);
