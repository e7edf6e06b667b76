// The techniques of the flat, float-depth and shadow triangles, as the
// triangle walk drives them (see triangle_walk.h), each with its plain
// per-pixel rule beside its four-wide span kernel.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "math/simd.h"
#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

// The alpha byte every flat and float-depth pixel gets.
constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;

// One color, fixed-point depth: the edges carry z * 256, the span hands on
// the ends' depths with their fraction bits, pixel i has depth zL + i * dz.
struct FlatRule {
    using Edges = TruncatedEdges<1>;
    struct Constants {
        uint32_t color;  // alpha already forced to 255
    };
    using SpanEnd = int32_t;  // depth, 24.8
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 1;

    static SpanEnd span_end(const Edges::Values& v) { return v[0]; }
    // The depth at the first candidate pixel and its per-pixel slope.
    static LinearSpan<N> span(const SpanExtent& s, SpanEnd left, SpanEnd right);
    static uint32_t color(const Constants& k, const int32_t (&)[N]) { return k.color; }
    static __m128i colors4(const Constants& k, const __m128i (&)[N]) {
        return _mm_set1_epi32(static_cast<int32_t>(k.color));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// Inline, as the span set-up and the short spans of both paths, each in its
// own translation unit.
inline LinearSpan<FlatRule::N> FlatRule::span(const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const int32_t dz = (right - left) / s.width();
    // Exact: |dz * skipped| < |right - left|.
    return {{left + dz * s.skipped()}, {dz}};
}

// Pixels i .. i + 3 with depths z, the lanes outside the span (in_span 0)
// left alone: every lane is written back, a failing or outside one with what
// it held.
inline void flat_group(const SpanRow& row, int32_t i, __m128i z, __m128i in_span, __m128i fill) {
    const __m128i stored = load4(row.depth + i);
    const __m128i pass = _mm_and_si128(_mm_cmpgt_epi32(stored, z), in_span);
    store4_where(row.depth + i, stored, z, pass);
    store4_where(row.color + i, load4(row.color + i), fill, pass);
}

// Spans of up to eight pixels, most of a finely divided mesh, are one group
// of four, or two, with the lanes past the span's end switched off, where
// the pixel-by-pixel rule under four and the groups of four beyond end in
// loops of variable length whose last branch is mispredicted about once per
// span. The pixels past the end are read and written back unchanged, so this
// needs the buffers to reach eight pixels from the span's start; longer
// spans, and those at the very end of the buffers, go pixel by pixel under
// four and in groups of four from there.
inline void FlatRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                SpanEnd left, SpanEnd right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    const LinearSpan<N> depth = span(s, left, right);
    if (count <= 8 && row.room >= 8) {
        const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(k.color));
        const __m128i z = lanes_from(depth.value[0], depth.slope[0]);
        const __m128i n = _mm_set1_epi32(count);
        flat_group(row, 0, z, _mm_cmpgt_epi32(n, _mm_setr_epi32(0, 1, 2, 3)), fill);
        if (count > 4) {
            flat_group(row, 4, _mm_add_epi32(z, _mm_set1_epi32(depth.slope[0] * 4)),
                       _mm_cmpgt_epi32(n, _mm_setr_epi32(4, 5, 6, 7)), fill);
        }
    } else if (count < 4) {
        fill_pixels<FlatRule>(row, k, depth, 0, count);
    } else {
        fill_span_four_wide<FlatRule>(row, k, depth, count);
    }
}

#if TESSALINE_EIGHT_LANES
// FlatRule with spans in groups of eight (AVX2): every group, the last one
// included, with its lanes past the span's end switched off; where the last
// group would reach past the buffers, FlatRule's four-lane span draws it.
// Lane k of a group starting at pixel i holds zL + (i + k) * dz exactly, so
// both give the same pixels.
struct FlatRuleEightWide {
    using Edges = FlatRule::Edges;
    using Constants = FlatRule::Constants;
    using SpanEnd = FlatRule::SpanEnd;
    static constexpr int32_t FIRST_ROW = FlatRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return FlatRule::span_end(v); }
    [[gnu::target("avx2")]] static void fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                  const SpanExtent& s, SpanEnd left, SpanEnd right);
};
#endif

// draw_flat_triangle's two paths, chosen once at start-up: groups of four
// (SSE4.1) and groups of eight (only where the processor has AVX2).
void draw_flat_triangle_four_wide(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                                  uint32_t color, const RasterTarget& t);
#if TESSALINE_EIGHT_LANES
void draw_flat_triangle_eight_wide(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                                   uint32_t color, const RasterTarget& t);
#endif

// Single-precision depth, the arithmetic of its own: edge and span slopes are
// divided in extended precision and rounded once to single precision; the
// edges then step by single-precision additions, and in a span lane k of a
// group holds zL + k * dz and every group adds 4 * dz to each lane, so pixel
// 4g + k has (zL + k * dz) + g additions of 4 * dz, each rounded.
// (to - from) / divisor for divisor > 0, worked out in extended precision
// and rounded once to single precision, as the float-depth slopes are
// defined. The x87 unit that holds extended precision sits on the path of
// every span, so the quotient is taken in double precision wherever that
// provably rounds to the same float, and in extended precision otherwise:
// - the double difference of two floats is exact unless their exponents lie
//   far apart (the error term of the two-sum test is then not zero); an
//   exact difference is also the extended one;
// - the exact quotient q then lies within half a double ulp of the double
//   quotient, and within 2^-11 of that of the extended one. Unless the
//   double quotient is within one double ulp of a midpoint between two
//   floats (the 29 bits below a float's precision then read 0x0FFFFFFF,
//   0x10000000 or 0x10000001), q, the double quotient and the extended
//   quotient all lie on the same side of every midpoint and round to the
//   same float;
// - subnormal float results round on a coarser grid than that test
//   assumes, and go the extended way too.
inline float extended_slope(float from, float to, int32_t divisor) {
    const double a = to, b = -static_cast<double>(from);
    const double difference = a + b;
    const double b_part = difference - a;
    const double error = (a - (difference - b_part)) + (b - b_part);
    const double q = difference / static_cast<double>(divisor);
    const uint64_t below_float = std::bit_cast<uint64_t>(q) & ((uint64_t{1} << 29) - 1);
    constexpr double FLT_NORMAL_MIN = 0x1p-126;
    if (error == 0.0 && below_float - 0x0FFFFFFFu > 2u && (std::fabs(q) >= FLT_NORMAL_MIN || q == 0.0)) {
        return static_cast<float>(q);
    }
    return static_cast<float>((static_cast<long double>(to) - static_cast<long double>(from)) /
                              static_cast<long double>(divisor));
}

struct FloatDepthVertex {
    ScreenPoint pos;
    float z;
};

struct FloatDepthEdges {
    using Vertex = FloatDepthVertex;
    using Values = float;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<8>(dx, dy); }
    static float start(const Vertex& v) { return v.z; }
    static float slopes(const Vertex& from, const Vertex& to, int32_t dy) { return extended_slope(from.z, to.z, dy); }
    // Rounded additions do not add up to a product, so skipped rows are
    // stepped one at a time like drawn ones.
    static void advance(float& z, float slope, int32_t rows) {
        for (int32_t i = 0; i < rows; ++i) z += slope;
    }
};

// The lanes of the group of four that starts at some pixel of a span.
struct FloatDepthLanes {
    float z[4];
    float step;  // 4 * dz, rounded to single precision, added to every lane per group
};

struct FloatDepthRule {
    using Edges = FloatDepthEdges;
    struct Constants {
        uint32_t color;  // alpha already forced to 255
    };
    using SpanEnd = float;
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(float z) { return z; }
    // The lanes of the first group: zL + k * dz after the left clip.
    static FloatDepthLanes span(const SpanExtent& s, SpanEnd left, SpanEnd right);
    // The plain per-pixel rule: pixels from .. to - 1, from a multiple of four
    // whose group has the lanes given; pixel from + 4g + k takes lane k after
    // g more groups.
    static void fill_pixels(const SpanRow& row, const Constants& k, FloatDepthLanes lanes, int32_t from, int32_t to);
    static void fill_span_scalar(const SpanRow& row, const Constants& k, const FloatDepthLanes& lanes, int32_t count);
    static void fill_span_four_wide(const SpanRow& row, const Constants& k, const FloatDepthLanes& lanes,
                                    int32_t count);
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// No attributes, x with 16 fraction bits, no depth; row 0 is never drawn.
// The plain rule goes pixel by pixel: a pixel whose mark is still 0 loses the
// color bytewise (saturating at 0) and is marked 1. Pixels of one span are
// distinct, so the four-wide path tests the four marks of a group at once and
// changes exactly the pixels the plain rule would.
struct ShadowRule {
    using Edges = TruncatedEdges<0, 16>;
    struct Constants {
        uint32_t color;  // subtracted bytewise, saturating
    };
    struct SpanEnd {};
    static constexpr int32_t FIRST_ROW = 1;

    static SpanEnd span_end(const Edges::Values&) { return {}; }
    // Pixels [begin, end) of one row of colors and marks.
    static void fill_span_scalar(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end);
    static void fill_span_four_wide(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end);
    // The same where the rows from this one to the end of the buffers hold
    // room entries: a group may then read and write back pixels past the
    // span's end, unchanged, up to there.
    static void fill_span_four_wide(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end,
                                    ptrdiff_t room);
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};
