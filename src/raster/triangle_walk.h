// The one triangle walk and span clipper behind every triangle rasterizer.
//
// The walk sorts the vertices by y, steps a long edge (V0 -> V2) and two short
// edges (V0 -> V1, V1 -> V2) row by row, and hands each row's two ends to the
// span clipper, which orders them, rejects and clips them against the view
// and passes the surviving pixels to the technique. A technique is a struct
// of static members; the walk never asks which one it drives:
//
//   using Edges = ...;              edge arithmetic, see TruncatedEdges below:
//                                   Vertex (with a ScreenPoint pos), Values
//                                   (what an edge carries besides x, value-
//                                   initialised to zero), X_FRACTION_BITS,
//                                   x_slope, start, slopes, advance, and
//                                   X_SLOPE_ROUNDED where x slopes round
//   using Constants = ...;          per-triangle inputs (color, maps)
//   using SpanEnd = ...;            what a row hands the span for each end
//   static constexpr int32_t FIRST_ROW;   rows above it are never drawn
//   static SpanEnd span_end(const Edges::Values&);
//   static void fill_span(const RasterTarget&, const Constants&, int32_t y,
//                         const SpanExtent&, const SpanEnd& left, const SpanEnd& right);
//
// Rows y0 .. y2 - 1 are candidates; the row of the lowest vertex is never
// drawn, so triangles sharing an edge never both draw the rows at its ends.
// A shared edge is always stepped from its upper vertex with the same slope,
// so both triangles see the same x on every row and, with the right end
// exclusive, cover the pixels along it exactly once.
//
// Overflow budget. Vertex coordinates and attributes are 16-bit values, but
// their differences are formed here in 32 bits, so the walk stays exact even
// for vertices at -32768 and 32767 (a 16-bit difference would wrap and send
// the edges anywhere). With |difference| <= 65535 an attribute slope
// (difference * 256) / dy has magnitude below 2^24, and because the division
// truncates toward zero, k steps of it (k <= dy) never leave the range between
// the two end values: edge attributes stay within [-2^23, 2^24) and span
// differences below 2^25. Edge x is kept in 64 bits, since with 16 fraction
// bits a one-row slope of 65535 pixels needs 33 bits.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include <xmmintrin.h>

#include "raster/raster.h"

// The candidate pixels of one row. left < right are the row's ends in whole
// pixels, right exclusive, possibly outside the view; [begin, end) is that
// range cut to [0, width), never empty.
struct SpanExtent {
    int32_t left, right;
    int32_t begin, end;

    int32_t width() const { return right - left; }    // the divisor of the per-pixel slopes
    int32_t skipped() const { return begin - left; }  // pixels cut off at the left border
};

// A vertex with N fixed-point attributes, each an integer value that enters
// the walk multiplied by 256.
template <int N>
struct FixedVertex {
    ScreenPoint pos;
    std::array<int32_t, N> value;
};

// (difference << FRACTION_BITS) / dy, truncating toward zero; dy > 0.
template <int FRACTION_BITS>
inline int64_t truncated_slope(int32_t difference, int32_t dy) {
    return difference * (int64_t{1} << FRACTION_BITS) / dy;
}

// truncated_slope<8>(dx, dy) for |dx| <= 65535 from one single-precision
// division: dx * 256 and dy are below 2^24 and convert exactly, and the
// rounded quotient cannot reach the next integer away from zero (that lies
// at least 1 / dy beyond the exact quotient, more than its rounding error of
// |quotient| * 2^-24), so truncating it gives the integer quotient.
inline int64_t single_precision_x_slope(int32_t dx, int32_t dy) {
    return _mm_cvttss_si32(
        _mm_div_ss(_mm_cvtsi32_ss(_mm_setzero_ps(), dx * 256), _mm_cvtsi32_ss(_mm_setzero_ps(), dy)));
}

// Edge arithmetic shared by the flat, shadow and Gouraud triangles: x with
// X_BITS fraction bits (8, or 16 for the shadow triangle) and N attributes in
// 24.8, all slopes ((end - start) << bits) / dy truncating toward zero.
template <int N, int X_BITS = 8>
struct TruncatedEdges {
    using Vertex = FixedVertex<N>;
    using Values = std::array<int32_t, N>;
    static constexpr int X_FRACTION_BITS = X_BITS;

    static int64_t x_slope(int32_t dx, int32_t dy) { return truncated_slope<X_BITS>(dx, dy); }

    static Values start(const Vertex& v) {
        Values a{};
        for (int i = 0; i < N; ++i) a[i] = v.value[i] * 256;
        return a;
    }

    static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
        Values s{};
        for (int i = 0; i < N; ++i) s[i] = static_cast<int32_t>(truncated_slope<8>(to.value[i] - from.value[i], dy));
        return s;
    }

    // rows steps at once; integer steps add up exactly, so this equals
    // stepping row by row.
    static void advance(Values& a, const Values& slope, int32_t rows) {
        for (int i = 0; i < N; ++i) a[i] += static_cast<int32_t>(int64_t{slope[i]} * rows);
    }
};

// Edges that round their x slope to nearest say so with X_SLOPE_ROUNDED.
template <class Edges>
constexpr bool x_slope_rounded() {
    if constexpr (requires { Edges::X_SLOPE_ROUNDED; }) {
        return Edges::X_SLOPE_ROUNDED;
    } else {
        return false;
    }
}

template <class Values>
struct EdgeState {
    int64_t x;  // X_FRACTION_BITS fraction bits
    Values values;
};

template <class Edges>
inline EdgeState<typename Edges::Values> edge_start(const typename Edges::Vertex& v) {
    return {int64_t{v.pos.x} * (int64_t{1} << Edges::X_FRACTION_BITS), Edges::start(v)};
}

// The step of one row along from -> to; all zero for a horizontal edge.
template <class Edges>
inline EdgeState<typename Edges::Values> edge_step(const typename Edges::Vertex& from,
                                                   const typename Edges::Vertex& to) {
    const int32_t dy = int32_t{to.pos.y} - from.pos.y;
    if (dy == 0) return {0, typename Edges::Values{}};
    return {Edges::x_slope(int32_t{to.pos.x} - from.pos.x, dy), Edges::slopes(from, to, dy)};
}

template <class Edges>
inline void edge_advance(EdgeState<typename Edges::Values>& e, const EdgeState<typename Edges::Values>& step,
                         int32_t rows) {
    e.x += step.x * rows;
    Edges::advance(e.values, step.values, rows);
}

// The span clipper: one row between end A (long edge) and end B (short edge).
// With CLIP false the caller has established that every row end lies in
// [0, width] and that the next row is in the view (see walk_triangle), so the
// rejects, the cut and the prefetch's row test would never change anything.
template <class T, bool CLIP>
inline void draw_row(const RasterTarget& t, const typename T::Constants& k, int32_t y,
                     const EdgeState<typename T::Edges::Values>& a, const EdgeState<typename T::Edges::Values>& b) {
    constexpr int BITS = T::Edges::X_FRACTION_BITS;
    assert(y >= T::FIRST_ROW && y < t.height);  // walk_half steps over the other rows
    // Shifting with sign rounds toward minus infinity.
    const int32_t xa = static_cast<int32_t>(a.x >> BITS);
    const int32_t xb = static_cast<int32_t>(b.x >> BITS);
    if (xa == xb) return;
    const bool a_left = xa < xb;
    const int32_t left = a_left ? xa : xb;
    const int32_t right = a_left ? xb : xa;
    if (CLIP && (left >= t.width || right <= 0)) return;
    const SpanExtent extent = CLIP ? SpanExtent{left, right, std::max(left, 0), std::min(right, t.width)}
                                   : SpanExtent{left, right, left, right};
    assert(0 <= extent.begin && extent.begin < extent.end && extent.end <= t.width);
    assert(CLIP || y + 1 < t.height);
    // The next row's span lies about as far right: ask for its lines now,
    // while this one is drawn.
    if (!CLIP || y + 1 < t.height) {
        // Written as the span's own entry plus a row, the index the span
        // forms for itself (span_row), so that both are one computation.
        const ptrdiff_t next = ptrdiff_t{y} * t.width + extent.begin + t.width;
        _mm_prefetch(reinterpret_cast<const char*>(t.depth + next), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(t.color + next), _MM_HINT_T0);
    }
    const typename T::SpanEnd end_a = T::span_end(a.values);
    const typename T::SpanEnd end_b = T::span_end(b.values);
    T::fill_span(t, k, y, extent, a_left ? end_a : end_b, a_left ? end_b : end_a);
}

// Rows y_begin .. y_end - 1 of one half. Rows outside the drawable range are
// stepped over in one advance. Leaves both edges at row y_end and returns
// true, or returns false once the rows have run past the bottom of the view.
// With CLIP false all rows are drawable.
template <class T, bool CLIP>
inline bool walk_half(const RasterTarget& t, const typename T::Constants& k, int32_t y_begin, int32_t y_end,
                      EdgeState<typename T::Edges::Values>& long_edge,
                      const EdgeState<typename T::Edges::Values>& long_step,
                      EdgeState<typename T::Edges::Values>& short_edge,
                      const EdgeState<typename T::Edges::Values>& short_step) {
    using Edges = typename T::Edges;
    int32_t first = y_begin;
    int32_t last = y_end;
    if constexpr (CLIP) {
        first = std::min(std::max(y_begin, T::FIRST_ROW), y_end);
        last = std::max(first, std::min(y_end, t.height));
        edge_advance<Edges>(long_edge, long_step, first - y_begin);
        edge_advance<Edges>(short_edge, short_step, first - y_begin);
    }
    for (int32_t y = first; y < last; ++y) {
        draw_row<T, CLIP>(t, k, y, long_edge, short_edge);
        edge_advance<Edges>(long_edge, long_step, 1);
        edge_advance<Edges>(short_edge, short_step, 1);
    }
    return last == y_end;
}

// Both halves of a triangle sorted by y with v0.y < v2.y and v0.y < height.
// CLIP false is for triangles walk_triangle found wholly inside the view.
template <class T, bool CLIP>
void walk_sorted_triangle(const typename T::Edges::Vertex& v0, const typename T::Edges::Vertex& v1,
                          const typename T::Edges::Vertex& v2, const RasterTarget& t, const typename T::Constants& k) {
    using Edges = typename T::Edges;
    auto long_edge = edge_start<Edges>(v0);
    const auto long_step = edge_step<Edges>(v0, v2);
    auto short_edge = edge_start<Edges>(v0);
    const auto upper_step = edge_step<Edges>(v0, v1);
    if (!walk_half<T, CLIP>(t, k, v0.pos.y, v1.pos.y, long_edge, long_step, short_edge, upper_step)) return;

    short_edge = edge_start<Edges>(v1);
    const auto lower_step = edge_step<Edges>(v1, v2);
    walk_half<T, CLIP>(t, k, v1.pos.y, v2.pos.y, long_edge, long_step, short_edge, lower_step);
}

template <class T>
void walk_triangle(typename T::Edges::Vertex v0, typename T::Edges::Vertex v1, typename T::Edges::Vertex v2,
                   const RasterTarget& target, const typename T::Constants& k) {
    using Edges = typename T::Edges;
    // A copy the spans' stores cannot reach: through the caller's reference
    // every depth store might change width and height (an int32_t like the
    // depth), and every row would read them and the buffer addresses again.
    const RasterTarget t = target;
    if (t.width <= 0 || t.height <= 0) return;

    // Insertion sort with strict comparisons: vertices on one row keep their order.
    if (v1.pos.y < v0.pos.y) std::swap(v0, v1);
    if (v2.pos.y < v1.pos.y) {
        std::swap(v1, v2);
        if (v1.pos.y < v0.pos.y) std::swap(v0, v1);
    }

    if (v0.pos.x < 0 && v1.pos.x < 0 && v2.pos.x < 0) return;
    if (v0.pos.y < 0 && v1.pos.y < 0 && v2.pos.y < 0) return;
    // With truncated x slopes every row end lies between the vertices' x, so
    // these triangles would only produce rejected spans. Rounded x slopes can
    // carry a row end left of all three vertices, into the view.
    if (!x_slope_rounded<Edges>() && v0.pos.x >= t.width && v1.pos.x >= t.width && v2.pos.x >= t.width) return;
    if (v0.pos.y >= t.height || v0.pos.y == v2.pos.y) return;

    // Most triangles lie wholly inside the view. With truncated x slopes
    // every row end then lies in [0, width] (between the vertices' x), the
    // first row is drawable and the row below the last one (v2.y - 1) is
    // still in the view, so the rows need none of the clipper's tests.
    const bool inside = !x_slope_rounded<Edges>() && v0.pos.y >= T::FIRST_ROW && v2.pos.y < t.height &&
                        std::min({v0.pos.x, v1.pos.x, v2.pos.x}) >= 0 &&
                        std::max({v0.pos.x, v1.pos.x, v2.pos.x}) <= t.width;
    if (inside) {
        walk_sorted_triangle<T, false>(v0, v1, v2, t, k);
    } else {
        walk_sorted_triangle<T, true>(v0, v1, v2, t, k);
    }
}
