// The technique of the Gouraud triangle, as the triangle walk drives it (see
// triangle_walk.h), its plain per-pixel rule beside its four-wide span kernel.
#pragma once

#include <cstdint>

#include <algorithm>

#include "math/simd.h"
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
    [[gnu::target("avx2")]] static __m256i channel_bytes8(__m256i value) {
        return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(value, 8), _mm256_setzero_si256()),
                                _mm256_set1_epi32(255));
    }
    [[gnu::target("avx2")]] static __m256i colors8(const Constants&, const __m256i (&v)[N]) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                               _mm256_slli_epi32(channel_bytes8(v[3]), 16)),
                               _mm256_or_si256(_mm256_slli_epi32(channel_bytes8(v[2]), 8), channel_bytes8(v[1])));
    }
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

// The same technique with eight-lane spans, for processors with AVX2.
struct GouraudRuleEightWide {
    using Edges = GouraudRule::Edges;
    using Constants = GouraudRule::Constants;
    using SpanEnd = GouraudRule::SpanEnd;
    static constexpr int32_t FIRST_ROW = GouraudRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return GouraudRule::span_end(v); }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
};

// The span fill of GouraudRuleEightWide on its own (AVX2 only).
void fill_gouraud_span_eight_wide(const SpanRow& row, const LinearSpan<GouraudRule::N>& s, int32_t count);

// draw_gouraud_triangle's two paths, chosen once at start-up: groups of four
// (SSE4.1) and groups of eight (only where the processor has AVX2).
void draw_gouraud_triangle_four_wide(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                     ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                     const RasterTarget& t);
void draw_gouraud_triangle_eight_wide(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1,
                                      ChannelColor c1, ScreenPoint p2, int16_t z2, ChannelColor c2,
                                      const RasterTarget& t);
// True where the processor runs AVX2 code.
bool cpu_has_avx2();
