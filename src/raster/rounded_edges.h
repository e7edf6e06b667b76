// Edge and span arithmetic of the techniques whose attributes step by slopes
// rounded to nearest instead of truncated (the bump, bump-and-texture and
// double-texture triangles). Rounding, not truncation, is what lets their
// coordinates overshoot the end values slightly, so their pixel rules take
// the coordinates as unsigned and guard every lookup.
#pragma once

#include <array>
#include <cstdint>

#include "math/simd.h"
#include "raster/triangle_walk.h"

// x rounded to the nearest integer, halves to even, as std::lrint does in
// the default mode, but inline: the library call costs more than the
// conversion itself, and it runs for every edge and span attribute.
inline int32_t round_to_int(float x) {
    return _mm_cvtss_si32(_mm_set_ss(x));
}

// Per-pixel slope of an attribute: the ends' difference converted to single
// precision, divided by the span width in single precision and rounded to the
// nearest integer, halves to even.
inline int32_t rounded_span_slope(int32_t difference, int32_t width) {
    return round_to_int(static_cast<float>(difference) / static_cast<float>(width));
}

// The same for four attributes at once: one four-lane division, and the
// conversion rounds in the default mode exactly as round_to_int does.
inline __m128i rounded_span_slopes4(__m128i difference, int32_t width) {
    return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(difference), _mm_set1_ps(static_cast<float>(width))));
}

// Values first .. first + 3 of an array as four lanes, read one by one. The
// walk leaves span ends in memory written by stores of other widths and
// places; a 16-byte load across them cannot take their values on the way and
// waits until they are written, four lane reads do not.
template <size_t N>
inline __m128i lanes_of(const std::array<int32_t, N>& a, size_t first) {
    __m128i v = _mm_cvtsi32_si128(a[first]);
    v = _mm_insert_epi32(v, a[first + 1], 1);
    v = _mm_insert_epi32(v, a[first + 2], 2);
    return _mm_insert_epi32(v, a[first + 3], 3);
}

// x and attribute 0 (the depth) step as in TruncatedEdges; attributes 1 ..
// N - 1 (map coordinates) by (end - start) * 256 * r in single precision,
// rounded to nearest, with r = 1 / dy formed once per edge. The coordinate
// differences stay below 2^16, so (end - start) * 256 is exact in single
// precision and only the product with r rounds before the conversion.
template <int N>
struct ReciprocalEdges {
    using Vertex = FixedVertex<N>;
    using Values = std::array<int32_t, N>;
    static constexpr int X_FRACTION_BITS = 8;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<8>(dx, dy); }
    static Values start(const Vertex& v) { return TruncatedEdges<N>::start(v); }

    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        Values s{};
        s[0] = static_cast<int32_t>(truncated_slope<8>(to.value[0] - from.value[0], dy));
        const float r = 1.0f / static_cast<float>(dy);
        for (int i = 1; i < N; ++i) {
            s[i] = round_to_int(static_cast<float>((to.value[i] - from.value[i]) * 256) * r);
        }
        return s;
    }

    static void advance(Values& a, const Values& slope, int32_t rows) { TruncatedEdges<N>::advance(a, slope, rows); }
};

// Every slope, x included: (end - start) / (dy / 256) in single precision,
// rounded to nearest. dy / 256 is exact, so this is the quotient
// (end - start) * 256 / dy rounded once to single precision, then to an
// integer. A rounded x slope can carry a row end up to dy / 512 pixels past
// the vertices' range, so the walk may not reject a triangle for lying
// wholly right of the view (X_SLOPE_ROUNDED).
template <int N>
struct RoundedEdges {
    using Vertex = FixedVertex<N>;
    using Values = std::array<int32_t, N>;
    static constexpr int X_FRACTION_BITS = 8;
    static constexpr bool X_SLOPE_ROUNDED = true;

    static int32_t rounded_slope(int32_t difference, int32_t dy) {
        return round_to_int(static_cast<float>(difference) / (static_cast<float>(dy) / 256.0f));
    }

    static int64_t x_slope(int32_t dx, int32_t dy) { return rounded_slope(dx, dy); }
    static Values start(const Vertex& v) { return TruncatedEdges<N>::start(v); }

    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        Values s{};
        for (int i = 0; i < N; ++i) s[i] = rounded_slope(to.value[i] - from.value[i], dy);
        return s;
    }

    static void advance(Values& a, const Values& slope, int32_t rows) { TruncatedEdges<N>::advance(a, slope, rows); }
};
