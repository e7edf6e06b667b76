// Helpers shared by the tests of the map-sampling triangles: 512 x 512 maps
// as plain vectors, random span extents and span ends.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/map_texels.h"
#include "raster/rounded_edges.h"
#include "raster/triangle_walk.h"
#include "raster_canvas.h"

// A map whose every texel differs from its neighbours, so a lookup at the
// wrong index shows.
inline std::vector<uint32_t> random_color_map(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> map(MAP_TEXEL_COUNT);
    for (uint32_t& texel : map) texel = std::uniform_int_distribution<uint32_t>()(rng);
    return map;
}

inline std::vector<uint8_t> random_height_map(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> map(MAP_TEXEL_COUNT);
    for (uint8_t& h : map) h = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
    return map;
}

// A random row extent with the given number of candidate pixels in a view of
// width w: cut at the left border, at the right border, or inside.
inline SpanExtent random_extent(std::mt19937& rng, int32_t count, int32_t w) {
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    const int32_t cut = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    if (kind == 0) return {-cut, count, 0, count};
    if (kind == 1) return {w - count, w + cut, w - count, w};
    const int32_t begin = std::uniform_int_distribution<int32_t>(0, w - count)(rng);
    return {begin, begin + count, begin, begin + count};
}

// Span tests: a row of W pixels with random colors and stored depths around
// the span's own, so that some pixels pass and others fail.
namespace span_test {

constexpr int32_t W = 40, H = 3, ROW = 1;
constexpr int32_t COUNTS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 23};

template <int N>
std::array<int32_t, N> random_ends(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    // Coordinates of the walk: mostly inside the maps, now and then carried
    // a little below 0 or far beyond 512.
    std::uniform_int_distribution<int32_t> coordinate(-2000, 700 * 256);
    std::array<int32_t, N> a{};
    a[0] = depth(rng);
    for (int i = 1; i < N; ++i) a[i] = coordinate(rng);
    return a;
}

inline void prepare_row(std::mt19937& rng, Canvas& c, int32_t z_left, int32_t z_right) {
    const int32_t lo = std::min(z_left, z_right), hi = std::max(z_left, z_right);
    for (int32_t x = 0; x < W; ++x) {
        c.pixel(x, ROW) = std::uniform_int_distribution<uint32_t>()(rng);
        c.depth_at(x, ROW) = int32_t(lo + (int64_t(hi) - lo) * std::uniform_int_distribution<int>(-20, 120)(rng) / 100);
    }
}

// Buffers of exactly W x H pixels, so that a sanitizer sees any access past
// them, with random colors and stored depths around a span's own (ends z_left
// and z_right), for spans that end at the very end of the buffers.
struct ExactBuffers {
    std::vector<uint32_t> color;
    std::vector<int32_t> depth;
    std::vector<uint8_t> marks;
    RasterTarget target() { return {color.data(), depth.data(), marks.data(), W, H}; }
};

inline ExactBuffers exact_buffers(std::mt19937& rng, int32_t z_left, int32_t z_right) {
    ExactBuffers b{std::vector<uint32_t>(size_t(W) * H), std::vector<int32_t>(size_t(W) * H),
                   std::vector<uint8_t>(size_t(W) * H)};
    std::uniform_int_distribution<int32_t> near(std::min(z_left, z_right) - 100, std::max(z_left, z_right) + 100);
    for (size_t i = 0; i < b.color.size(); ++i) {
        b.color[i] = std::uniform_int_distribution<uint32_t>()(rng);
        b.depth[i] = near(rng);
    }
    return b;
}

}  // namespace span_test

// How a span's per-pixel slope of attribute k (0 = depth) is formed.
using SlopeRule = int32_t (*)(int k, int32_t difference, int32_t width);

inline int32_t depth_truncated(int k, int32_t difference, int32_t width) {
    return k == 0 ? difference / width : rounded_span_slope(difference, width);
}
inline int32_t all_rounded(int, int32_t difference, int32_t width) {
    return rounded_span_slope(difference, width);
}
inline int32_t all_truncated(int, int32_t difference, int32_t width) {
    return difference / width;
}

// The one-by-one evaluation of a span in row span_test::ROW: pixel i of the
// span has attribute a_L + (skipped + i) * slope (unsigned wrap), and where
// its depth is less than the stored one, depth and color(values) are stored.
template <int N, class Color>
void fill_span_one_by_one(Canvas& c, const SpanExtent& s, const std::array<int32_t, N>& l,
                          const std::array<int32_t, N>& r, SlopeRule slope_rule, Color color) {
    using span_test::ROW;
    for (int32_t x = s.begin; x < s.end; ++x) {
        std::array<uint32_t, N> a{};
        for (int j = 0; j < N; ++j) {
            const int32_t slope = slope_rule(j, r[j] - l[j], s.width());
            a[j] = uint32_t(l[j]) + uint32_t(slope) * uint32_t(x - s.left);
        }
        if (int32_t(a[0]) >= c.depth_at(x, ROW)) continue;
        c.depth_at(x, ROW) = int32_t(a[0]);
        c.pixel(x, ROW) = color(a);
    }
}

// Fills random spans of 1 .. 23 pixels (cut at either border or inside) with
// Rule's kernel and compares the whole buffers with the one-by-one
// evaluation.
template <class Rule, int N, class Color>
void expect_span_matches(std::mt19937& rng, const typename Rule::Constants& k, SlopeRule slope_rule, Color color) {
    using namespace span_test;
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 30; ++trial) {
            const SpanExtent s = random_extent(rng, count, W);
            const auto l = random_ends<N>(rng), r = random_ends<N>(rng);
            Canvas kernel = Canvas::fixed(W, H);
            prepare_row(rng, kernel, l[0], r[0]);
            Canvas reference = kernel;

            Rule::fill_span(kernel.target(), k, ROW, s, l, r);
            fill_span_one_by_one<N>(reference, s, l, r, slope_rule, color);

            ASSERT_EQ(kernel.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(kernel.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}
