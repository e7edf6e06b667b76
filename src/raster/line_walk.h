// The one walk of the depth-tested lines. It rejects a segment with an end
// outside the view, classifies it (vertical, horizontal, diagonal, steep,
// shallow), picks the start end, forms the per-pixel steps and visits pixels
// 0 .. n - 1 from the start, n the major-axis distance; the end point itself
// is never drawn. Each kind has a straight loop of its own, whose pointer
// moves by a fixed step (one pixel, one row, or one row and one pixel) or,
// for the slanted kinds, by one along the major axis with the minor
// coordinate taken from its accumulator.
//
// A technique P carries N values per pixel, value 0 the depth, all in 24.8:
//
//   static constexpr int N;
//   using Constants = ...;                     per-line inputs (a map)
//   static uint32_t color(const Constants&, const int32_t (&value)[N]);
//
// The depth test is the one of every depth-tested rasterizer, made with the
// depth accumulator; the color is formed only for a pixel that passes.
//
// Steps are ((end - start) * 256) / n truncating toward zero. The differences
// are formed in 32 bits, so values at opposite ends of the 16-bit range
// (depths -32768 and 32767) interpolate between them instead of wrapping.
// Since the division truncates, k < n steps never carry a value past the end
// one: the minor coordinate stays between the two ends' and every visited
// pixel lies inside the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "raster/raster.h"
#include "raster/span_pixels.h"

template <int N>
struct LineEnd {
    int32_t x, y;
    int32_t value[N];  // whole values; the walk works with value * 256
};

template <int N>
struct LineState {
    int32_t value[N];  // 24.8 accumulators
    int32_t step[N];
};

// ((to - from) * 256) / n, truncating toward zero; n > 0.
inline int32_t line_step(int32_t from, int32_t to, int32_t n) {
    return (to - from) * 256 / n;
}

template <class P>
inline void plot_line_pixel(const RasterTarget& t, const typename P::Constants& k, ptrdiff_t at,
                            const LineState<P::N>& s) {
    plot_if_nearer(SpanRow{t.color, t.depth}, at, s.value[0], [&] { return P::color(k, s.value); });
}

template <int N>
inline void advance_line(LineState<N>& s) {
    for (int a = 0; a < N; ++a) s.value[a] += s.step[a];
}

// Vertical, horizontal and diagonal lines: the pixel moves by `stride`
// entries per step.
template <class P>
inline void walk_fixed_stride(const RasterTarget& t, const typename P::Constants& k, ptrdiff_t at, ptrdiff_t stride,
                              int32_t n, LineState<P::N> s) {
    for (int32_t i = 0; i < n; ++i, at += stride) {
        plot_line_pixel<P>(t, k, at, s);
        advance_line(s);
    }
}

// Steep lines: one row down per step, x = floor(x_acc / 256).
template <class P>
inline void walk_steep(const RasterTarget& t, const typename P::Constants& k, int32_t y, int32_t x_acc, int32_t x_step,
                       int32_t n, LineState<P::N> s) {
    ptrdiff_t row = ptrdiff_t{y} * t.width;
    for (int32_t i = 0; i < n; ++i, row += t.width, x_acc += x_step) {
        plot_line_pixel<P>(t, k, row + (x_acc >> 8), s);
        advance_line(s);
    }
}

// Shallow lines: one column right per step, y = floor(y_acc / 256).
template <class P>
inline void walk_shallow(const RasterTarget& t, const typename P::Constants& k, int32_t x, int32_t y_acc,
                         int32_t y_step, int32_t n, LineState<P::N> s) {
    for (int32_t i = 0; i < n; ++i, ++x, y_acc += y_step) {
        plot_line_pixel<P>(t, k, ptrdiff_t{y_acc >> 8} * t.width + x, s);
        advance_line(s);
    }
}

template <int N>
inline bool line_end_inside(const RasterTarget& t, const LineEnd<N>& e) {
    return e.x >= 0 && e.y >= 0 && e.x <= t.width - 1 && e.y <= t.height - 1;
}

template <class P>
void walk_line(const RasterTarget& t, const typename P::Constants& k, const LineEnd<P::N>& a, const LineEnd<P::N>& b) {
    if (!line_end_inside(t, a) || !line_end_inside(t, b)) return;
    const int32_t adx = std::abs(b.x - a.x), ady = std::abs(b.y - a.y);
    // Vertical and steep lines start at the smaller y, all others at the
    // smaller x.
    const bool by_y = a.x == b.x || (a.y != b.y && adx < ady);
    const bool a_first = by_y ? a.y <= b.y : a.x <= b.x;
    const LineEnd<P::N>& from = a_first ? a : b;
    const LineEnd<P::N>& to = a_first ? b : a;
    const int32_t n = by_y ? ady : adx;
    if (n == 0) return;

    LineState<P::N> s;
    for (int v = 0; v < P::N; ++v) {
        s.value[v] = from.value[v] * 256;
        s.step[v] = line_step(from.value[v], to.value[v], n);
    }
    const ptrdiff_t start = ptrdiff_t{from.y} * t.width + from.x;
    if (a.x == b.x) {
        walk_fixed_stride<P>(t, k, start, t.width, n, s);
    } else if (a.y == b.y) {
        walk_fixed_stride<P>(t, k, start, 1, n, s);
    } else if (adx == ady) {
        walk_fixed_stride<P>(t, k, start, to.y > from.y ? t.width + 1 : 1 - ptrdiff_t{t.width}, n, s);
    } else if (adx < ady) {
        walk_steep<P>(t, k, from.y, from.x * 256, line_step(from.x, to.x, n), n, s);
    } else {
        walk_shallow<P>(t, k, from.x, from.y * 256, line_step(from.y, to.y, n), n, s);
    }
}
