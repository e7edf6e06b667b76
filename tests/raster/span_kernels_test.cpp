// The four-wide span kernels against plain per-pixel evaluations of their
// rules, for spans of 1..9 pixels (and a few longer) at random offsets, with
// and without clipping, over stored depths that let some pixels of a group
// pass and others fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>

#include "raster/flat_triangles.h"
#include "raster/gouraud_triangle.h"
#include "raster_canvas.h"

namespace {

constexpr int32_t W = 40, H = 3, ROW = 1;

// A random row extent with the given number of candidate pixels: cut at the
// left border, at the right border, or lying inside the view.
SpanExtent random_extent(std::mt19937& rng, int32_t count) {
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    const int32_t cut = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    if (kind == 0) return {-cut, count, 0, count};
    if (kind == 1) return {W - count, W + cut, W - count, W};
    const int32_t begin = std::uniform_int_distribution<int32_t>(0, W - count)(rng);
    return {begin, begin + count, begin, begin + count};
}

// Stored depths near the span's own, so that groups mix passing and failing
// pixels, with now and then an equal one.
template <class Value>
Value stored_near(std::mt19937& rng, Value lo, Value hi) {
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) return lo;
    const double f = std::uniform_real_distribution<double>(-0.2, 1.2)(rng);
    return static_cast<Value>(lo + (hi - lo) * f);
}

constexpr int32_t COUNTS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, 23};

void fill_row_randomly(std::mt19937& rng, Canvas& c) {
    for (int32_t x = 0; x < W; ++x) c.pixel(x, ROW) = std::uniform_int_distribution<uint32_t>()(rng);
}

TEST(SpanKernels, FlatGroupsMatchThePerPixelRule) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const int32_t zl = depth(rng), zr = depth(rng);
            Canvas kernel = Canvas::fixed(W, H);
            fill_row_randomly(rng, kernel);
            for (int32_t x = 0; x < W; ++x)
                kernel.depth_at(x, ROW) = stored_near(rng, std::min(zl, zr), std::max(zl, zr));
            Canvas reference = kernel;

            FlatRule::fill_span(kernel.target(), {0xFF123456u}, ROW, s, zl, zr);

            const int32_t dz = (zr - zl) / s.width();
            const int32_t z0 = zl + dz * s.skipped();
            for (int32_t x = s.begin; x < s.end; ++x) {
                const int32_t z = z0 + (x - s.begin) * dz;
                if (z < reference.depth_at(x, ROW)) {
                    reference.depth_at(x, ROW) = z;
                    reference.pixel(x, ROW) = 0xFF123456u;
                }
            }
            ASSERT_EQ(kernel.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(kernel.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

// Pixel 4g + k takes lane k of group g: (zL + k * dz) plus g additions of
// 4 * dz, every operation rounded to single precision.
TEST(SpanKernels, FloatDepthGroupsMatchTheLaneRule) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> depth(-3000.f, 3000.f);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const float zl = depth(rng), zr = depth(rng);
            Canvas kernel = Canvas::floating(W, H);
            fill_row_randomly(rng, kernel);
            for (int32_t x = 0; x < W; ++x)
                kernel.depth_at(x, ROW) = std::bit_cast<int32_t>(stored_near(rng, std::min(zl, zr), std::max(zl, zr)));
            Canvas reference = kernel;

            FloatDepthRule::fill_span(kernel.target(), {0xFF654321u}, ROW, s, zl, zr);

            const float dz = static_cast<float>((static_cast<long double>(zr) - zl) / s.width());
            const float z0 = s.left < 0 ? static_cast<float>(zl + static_cast<long double>(dz) * -s.left) : zl;
            const float group_step = 4.0f * dz;
            for (int32_t x = s.begin; x < s.end; ++x) {
                const int32_t i = x - s.begin;
                float z = z0 + static_cast<float>(i % 4) * dz;
                for (int32_t g = 0; g < i / 4; ++g) z += group_step;
                if (z < reference.float_depth_at(x, ROW)) {
                    reference.depth_at(x, ROW) = std::bit_cast<int32_t>(z);
                    reference.pixel(x, ROW) = 0xFF654321u;
                }
            }
            ASSERT_EQ(kernel.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(kernel.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

TEST(SpanKernels, GouraudGroupsMatchThePerPixelRule) {
    std::mt19937 rng(13);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    std::uniform_int_distribution<int32_t> channel(0, 255);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const GouraudRule::SpanEnd l{depth(rng), channel(rng), channel(rng), channel(rng)};
            const GouraudRule::SpanEnd r{depth(rng), channel(rng), channel(rng), channel(rng)};
            Canvas kernel = Canvas::fixed(W, H);
            fill_row_randomly(rng, kernel);
            for (int32_t x = 0; x < W; ++x)
                kernel.depth_at(x, ROW) = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas reference = kernel;

            GouraudRule::fill_span(kernel.target(), {}, ROW, s, l, r);

            const int32_t w = s.width(), n = s.skipped();
            const int32_t dz = (r.depth - l.depth) / w;
            const int32_t slope[3] = {(r.blue - l.blue) * 256 / w, (r.green - l.green) * 256 / w,
                                      (r.red - l.red) * 256 / w};
            const int32_t start[3] = {l.blue, l.green, l.red};
            for (int32_t x = s.begin; x < s.end; ++x) {
                const int32_t i = x - s.begin;
                const int32_t z = l.depth + dz * n + i * dz;
                if (z >= reference.depth_at(x, ROW)) continue;
                uint32_t color = 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    const int32_t value = (start[c] + ((slope[c] * n) >> 8)) * 256 + i * slope[c];
                    color |= uint32_t(std::clamp(value >> 8, 0, 255)) << (8 * c);
                }
                reference.depth_at(x, ROW) = z;
                reference.pixel(x, ROW) = color;
            }
            ASSERT_EQ(kernel.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(kernel.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

}  // namespace
