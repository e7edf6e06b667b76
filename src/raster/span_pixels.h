// What every depth-tested rasterizer does at a pixel, written once: the depth
// test (a smaller depth is nearer; an equal depth does not draw) with its
// store of color and depth, one pixel at a time and four lanes at a time; and
// the two span fills of the fixed-depth techniques built on it.
//
// A fixed-depth technique P interpolates N values per span, value 0 being the
// depth, all in 24.8 and all linear: pixel i of a span has value a + i * da.
// It supplies its plain per-pixel rule and the same rule four lanes wide:
//
//   static constexpr int N;
//   using Constants = ...;                                    per-triangle inputs
//   static uint32_t color(const Constants&, const int32_t (&value)[N]);
//   static __m128i colors4(const Constants&, const __m128i (&value)[N]);
//
// fill_span_scalar draws a span pixel by pixel with the plain rule;
// fill_span_four_wide draws groups of four from the left and leaves the
// count mod 4 remaining pixels to the plain rule, or, for a technique with
// MASKED_TAIL, draws them as one more group whose lanes past the span's end
// are switched off (with the plain rule where that group would reach past the
// buffers). Lane k of a group is a + (i + k) * da exactly, so all give the
// same pixels.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "math/simd.h"
#include "raster/raster.h"

// Where the pixels of a run are indexed from: for a span, pixel `begin` of its
// row (span_row); for a line, the first pixel of the buffers.
struct SpanRow {
    uint32_t* color;
    int32_t* depth;  // 24.8 fixed point, or float bit patterns in the float-depth model
    // Entries from the first pixel to the end of the buffers: how far a group
    // of four may read past a span's end (0: not at all).
    ptrdiff_t room = 0;
};

inline SpanRow span_row(const RasterTarget& t, int32_t y, int32_t begin) {
    const ptrdiff_t at = ptrdiff_t{y} * t.width + begin;
    return {t.color + at, t.depth + at, ptrdiff_t{t.width} * t.height - at};
}

// Fixed-point depth test of pixel i; when it passes, the depth is stored and
// the color, asked for only then, is written.
template <class ColorOf>
inline void plot_if_nearer(const SpanRow& row, ptrdiff_t i, int32_t z, ColorOf&& color_of) {
    if (z < row.depth[i]) {
        row.depth[i] = z;
        row.color[i] = color_of();
    }
}

// The same for a color already formed, without a branch: where thin
// triangles overlap, as in foliage, the test goes either way from one
// single-pixel span to the next, and a branch on it is mispredicted about a
// fifth of the time. The depth is written back either way (unchanged where
// the test fails), and the test chooses where the color goes, the pixel or a
// scratch word, rather than whether it is written.
inline void plot_nearer(const SpanRow& row, ptrdiff_t i, int32_t z, uint32_t color) {
    const int32_t stored = row.depth[i];
    const bool nearer = z < stored;
    uint32_t scratch;
    row.depth[i] = nearer ? z : stored;
    *(nearer ? row.color + i : &scratch) = color;
}

// Float-depth test of pixel i; an unordered comparison (a NaN depth) fails.
inline void plot_if_nearer_float(const SpanRow& row, ptrdiff_t i, float z, uint32_t color) {
    if (z < std::bit_cast<float>(row.depth[i])) {
        row.depth[i] = std::bit_cast<int32_t>(z);
        row.color[i] = color;
    }
}

// The depth test of pixels i .. i + 3: the depths already stored and the
// lanes whose new depth is nearer.
struct DepthGroup {
    __m128i stored;
    __m128i pass;
    int bits;  // bit k set where lane k passes
};

inline DepthGroup depth_test4(const SpanRow& row, ptrdiff_t i, __m128i z) {
    const __m128i stored = load4(row.depth + i);
    const __m128i pass = _mm_cmpgt_epi32(stored, z);
    return {stored, pass, lane_bits(pass)};
}

inline DepthGroup depth_test4_float(const SpanRow& row, ptrdiff_t i, __m128 z) {
    const __m128i stored = load4(row.depth + i);
    // An unordered comparison (a NaN depth) fails, as the scalar one does.
    const __m128i pass = _mm_castps_si128(_mm_cmplt_ps(z, _mm_castsi128_ps(stored)));
    return {stored, pass, lane_bits(pass)};
}

// The masked store of a tested group: depth and color in the passing lanes.
inline void store4_passing(const SpanRow& row, ptrdiff_t i, const DepthGroup& g, __m128i z, __m128i colors) {
    store4_where(row.depth + i, g.stored, z, g.pass);
    store4_where(row.color + i, load4(row.color + i), colors, g.pass);
}

// A fixed-depth span after clipping: the values at its first candidate pixel
// and their per-pixel slopes, value 0 the depth.
template <int N>
struct LinearSpan {
    int32_t value[N];
    int32_t slope[N];
};

// Pixels from .. to - 1 of the span, one at a time, with the plain rule.
template <class P>
inline void fill_pixels(const SpanRow& row, const typename P::Constants& k, const LinearSpan<P::N>& s, int32_t from,
                        int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        int32_t value[P::N];
        for (int a = 0; a < P::N; ++a) value[a] = s.value[a] + i * s.slope[a];
        plot_if_nearer(row, i, value[0], [&] { return P::color(k, value); });
    }
}

template <class P>
inline void fill_span_scalar(const SpanRow& row, const typename P::Constants& k, const LinearSpan<P::N>& s,
                             int32_t count) {
    fill_pixels<P>(row, k, s, 0, count);
}

// Techniques whose plain pixel costs more than a group of four say so with
// MASKED_TAIL, and fill_span_four_wide then draws the remaining pixels of a
// span as a group too.
template <class P>
constexpr bool masked_tail() {
    if constexpr (requires { P::MASKED_TAIL; }) {
        return P::MASKED_TAIL;
    } else {
        return false;
    }
}

template <class P>
inline void fill_span_four_wide(const SpanRow& row, const typename P::Constants& k, const LinearSpan<P::N>& s,
                                int32_t count) {
    __m128i value[P::N], step[P::N];
    for (int a = 0; a < P::N; ++a) {
        value[a] = lanes_from(s.value[a], s.slope[a]);
        step[a] = _mm_set1_epi32(s.slope[a] * 4);
    }
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        const DepthGroup g = depth_test4(row, i, value[0]);
        if (g.bits != 0) store4_passing(row, i, g, value[0], P::colors4(k, value));
        for (int a = 0; a < P::N; ++a) value[a] = _mm_add_epi32(value[a], step[a]);
    }
    const int32_t rest = count - i;
    if (rest == 0) return;
    // The count mod 4 remaining pixels as one more group with its lanes past
    // the span's end switched off, where the buffers reach that far: those
    // lanes are read and written back unchanged. At the very end of the
    // buffers the plain rule draws them.
    if (masked_tail<P>() && i + 4 <= row.room) {
        DepthGroup g = depth_test4(row, i, value[0]);
        g.pass = _mm_and_si128(g.pass, _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(rest)));
        g.bits = lane_bits(g.pass);
        if (g.bits != 0) store4_passing(row, i, g, value[0], P::colors4(k, value));
        return;
    }
    fill_pixels<P>(row, k, s, i, count);
}
