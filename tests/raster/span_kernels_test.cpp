// The span kernels: each four-wide path against its technique's plain
// per-pixel rule over tables of spans (1..9 pixels and a few longer, at random
// offsets, with and without clipping, over stored depths that let some pixels
// of a group pass and others fail), and each plain rule against the
// rasterizer's description written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/flat_triangles.h"
#include "raster/gouraud_triangle.h"
#include "raster/span_pixels.h"
#include "raster/textured_triangle.h"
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

// A canvas whose row ROW has random colors and depths near [lo, hi].
template <class Value>
Canvas random_row(std::mt19937& rng, bool floating, Value lo, Value hi) {
    Canvas c = floating ? Canvas::floating(W, H) : Canvas::fixed(W, H);
    for (int32_t x = 0; x < W; ++x) {
        c.pixel(x, ROW) = std::uniform_int_distribution<uint32_t>()(rng);
        const Value z = stored_near(rng, lo, hi);
        c.depth_at(x, ROW) = floating ? std::bit_cast<int32_t>(static_cast<float>(z)) : static_cast<int32_t>(z);
    }
    return c;
}

SpanRow row_of(Canvas& c, const SpanExtent& s) {
    return span_row(c.target(), ROW, s.begin);
}

std::uniform_int_distribution<int32_t> any_depth(-8388608, 8388352);

TEST(SpanKernels, FourWideFlatEqualsThePlainRule) {
    std::mt19937 rng(7);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const int32_t zl = any_depth(rng), zr = any_depth(rng);
            Canvas wide = random_row(rng, false, std::min(zl, zr), std::max(zl, zr));
            Canvas plain = wide;
            const LinearSpan<1> span = FlatRule::span(s, zl, zr);
            fill_span_four_wide<FlatRule>(row_of(wide, s), {0xFF123456u}, span, count);
            fill_span_scalar<FlatRule>(row_of(plain, s), {0xFF123456u}, span, count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
        }
    }
}

// The flat span as the walk hands it over, whatever path its length and
// place take (one or two masked groups up to eight pixels, the plain rule
// under four, groups of four beyond), against the plain rule: on a middle row,
// where eight pixels from any start lie inside the buffers, and on the last
// row, where spans near the right border have less than eight behind them.
// Pixels past the span's end must come out as they were.
TEST(SpanKernels, FlatSpanEqualsThePlainRule) {
    std::mt19937 rng(19);
    for (int32_t y : {ROW, H - 1}) {
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 60; ++trial) {
                const SpanExtent s = random_extent(rng, count);
                const int32_t zl = any_depth(rng), zr = any_depth(rng);
                Canvas wide = Canvas::fixed(W, H);
                for (int32_t row = 0; row < H; ++row) {
                    for (int32_t x = 0; x < W; ++x) {
                        wide.pixel(x, row) = std::uniform_int_distribution<uint32_t>()(rng);
                        wide.depth_at(x, row) = stored_near(rng, std::min(zl, zr), std::max(zl, zr));
                    }
                }
                Canvas plain = wide;
                FlatRule::fill_span(wide.target(), {0xFF123456u}, y, s, zl, zr);
                fill_span_scalar<FlatRule>(span_row(plain.target(), y, s.begin), {0xFF123456u},
                                           FlatRule::span(s, zl, zr), count);
                ASSERT_EQ(wide.depth, plain.depth) << "row " << y << " count " << count << " trial " << trial;
                ASSERT_EQ(wide.color, plain.color) << "row " << y << " count " << count << " trial " << trial;
            }
        }
    }
}

// The float-depth span as the walk hands it over, whatever path it takes
// (the single unclipped pixel, one or two masked groups up to eight pixels,
// groups of four beyond or at the very end of the buffers), against the
// plain rule, on a middle row and on the last row as for the flat span.
TEST(SpanKernels, FloatDepthSpanEqualsThePlainRule) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> depth(-3000.f, 3000.f);
    for (int32_t y : {ROW, H - 1}) {
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 60; ++trial) {
                const SpanExtent s = random_extent(rng, count);
                const float zl = depth(rng), zr = depth(rng);
                Canvas wide = Canvas::floating(W, H);
                for (int32_t row = 0; row < H; ++row) {
                    for (int32_t x = 0; x < W; ++x) {
                        wide.pixel(x, row) = std::uniform_int_distribution<uint32_t>()(rng);
                        wide.depth_at(x, row) =
                            std::bit_cast<int32_t>(stored_near(rng, std::min(zl, zr), std::max(zl, zr)));
                    }
                }
                Canvas plain = wide;
                FloatDepthRule::fill_span(wide.target(), {0xFF654321u}, y, s, zl, zr);
                FloatDepthRule::fill_span_scalar(span_row(plain.target(), y, s.begin), {0xFF654321u},
                                                 FloatDepthRule::span(s, zl, zr), count);
                ASSERT_EQ(wide.depth, plain.depth) << "row " << y << " count " << count << " trial " << trial;
                ASSERT_EQ(wide.color, plain.color) << "row " << y << " count " << count << " trial " << trial;
            }
        }
    }
}

TEST(SpanKernels, FourWideShadowEqualsThePlainRule) {
    std::mt19937 rng(11);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            Canvas wide = random_row<int32_t>(rng, false, 0, 1);
            // Marks of earlier triangles: none, all, or some of a group set.
            const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
            for (int32_t x = 0; x < W; ++x) {
                wide.mark(x, ROW) = kind == 0   ? 0
                                    : kind == 1 ? 1
                                                : uint8_t(std::uniform_int_distribution<int>(0, 1)(rng));
            }
            Canvas plain = wide;
            const uint32_t color = std::uniform_int_distribution<uint32_t>()(rng);
            ShadowRule::fill_span_four_wide(&wide.pixel(0, ROW), &wide.mark(0, ROW), {color}, s.begin, s.end);
            ShadowRule::fill_span_scalar(&plain.pixel(0, ROW), &plain.mark(0, ROW), {color}, s.begin, s.end);
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.shadow, plain.shadow) << "count " << count << " trial " << trial;
        }
    }
}

// The shadow span's last pixels as a group reaching past the span's end,
// where the buffers allow it: with the rows below in reach, with only this
// row (spans at the right border take the group that ends at the span's
// end) and with nothing past the span. Pixels past the end are read and
// written back, and must come out as they were.
TEST(SpanKernels, FourWideShadowWithRoomPastTheSpanEqualsThePlainRule) {
    struct Room {
        const char* what;
        ptrdiff_t entries;  // from the row's first pixel to the end of the buffers; 0: the span's end
    } const rooms[] = {{"rows below", ptrdiff_t{W} * (H - ROW)}, {"this row only", W}, {"none past the span", 0}};
    std::mt19937 rng(17);
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.what);
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 40; ++trial) {
                const SpanExtent s = random_extent(rng, count);
                Canvas wide = random_row<int32_t>(rng, false, 0, 1);
                const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
                for (int32_t y = 0; y < H; ++y) {
                    for (int32_t x = 0; x < W; ++x) {
                        wide.pixel(x, y) = std::uniform_int_distribution<uint32_t>()(rng);
                        wide.mark(x, y) = kind == 0   ? 0
                                          : kind == 1 ? 1
                                                      : uint8_t(std::uniform_int_distribution<int>(0, 1)(rng));
                    }
                }
                Canvas plain = wide;
                const uint32_t color = std::uniform_int_distribution<uint32_t>()(rng);
                ShadowRule::fill_span_four_wide(&wide.pixel(0, ROW), &wide.mark(0, ROW), {color}, s.begin, s.end,
                                                room.entries > 0 ? room.entries : s.end);
                ShadowRule::fill_span_scalar(&plain.pixel(0, ROW), &plain.mark(0, ROW), {color}, s.begin, s.end);
                ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
                ASSERT_EQ(wide.shadow, plain.shadow) << "count " << count << " trial " << trial;
            }
        }
    }
}

TEST(SpanKernels, FourWideFloatDepthEqualsThePlainRule) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> depth(-3000.f, 3000.f);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const float zl = depth(rng), zr = depth(rng);
            Canvas wide = random_row(rng, true, std::min(zl, zr), std::max(zl, zr));
            Canvas plain = wide;
            const FloatDepthLanes lanes = FloatDepthRule::span(s, zl, zr);
            FloatDepthRule::fill_span_four_wide(row_of(wide, s), {0xFF654321u}, lanes, count);
            FloatDepthRule::fill_span_scalar(row_of(plain, s), {0xFF654321u}, lanes, count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
        }
    }
}

GouraudRule::SpanEnd random_gouraud_end(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> channel(0, 255);
    return {any_depth(rng), channel(rng), channel(rng), channel(rng)};
}

TEST(SpanKernels, FourWideGouraudEqualsThePlainRule) {
    std::mt19937 rng(13);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
            Canvas wide = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas plain = wide;
            const LinearSpan<4> span = GouraudRule::span(s, l, r);
            fill_span_four_wide<GouraudRule>(row_of(wide, s), {}, span, count);
            fill_span_scalar<GouraudRule>(row_of(plain, s), {}, span, count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
        }
    }
}

// The last pixels of a span ending at the very end of the buffers cannot be
// drawn as a group reaching past them; they take the plain rule. The buffers
// here end exactly there, so the sanitizer build reports any access beyond.
TEST(SpanKernels, FourWideGouraudAtTheEndOfTheBuffers) {
    std::mt19937 rng(17);
    for (int32_t count : COUNTS) {
        const SpanExtent s = {W - count, W, W - count, W};
        const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
        std::vector<uint32_t> color(size_t(W) * H);
        std::vector<int32_t> depth(size_t(W) * H);
        std::vector<uint8_t> marks(size_t(W) * H);
        for (size_t i = 0; i < color.size(); ++i) {
            color[i] = std::uniform_int_distribution<uint32_t>()(rng);
            depth[i] = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
        }
        std::vector<uint32_t> plain_color = color;
        std::vector<int32_t> plain_depth = depth;
        const RasterTarget wide{color.data(), depth.data(), marks.data(), W, H};
        const RasterTarget plain{plain_color.data(), plain_depth.data(), marks.data(), W, H};
        const LinearSpan<4> span = GouraudRule::span(s, l, r);
        fill_span_four_wide<GouraudRule>(span_row(wide, H - 1, s.begin), {}, span, count);
        fill_span_scalar<GouraudRule>(span_row(plain, H - 1, s.begin), {}, span, count);
        ASSERT_EQ(depth, plain_depth) << "count " << count;
        ASSERT_EQ(color, plain_color) << "count " << count;
    }
}

#if TESSALINE_EIGHT_LANES
// The eight-lane Gouraud spans (run only where the processor has AVX2):
// against the plain rule over the table of spans, and at the very end of
// buffers that end there, where the last group may not reach past them.
TEST(SpanKernels, EightWideGouraudEqualsThePlainRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(19);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
            Canvas wide = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas plain = wide;
            const LinearSpan<4> span = GouraudRule::span(s, l, r);
            fill_gouraud_span_eight_wide(row_of(wide, s), span, count);
            fill_span_scalar<GouraudRule>(row_of(plain, s), {}, span, count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
        }
    }
    for (int32_t count : COUNTS) {
        const SpanExtent s = {W - count, W, W - count, W};
        const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
        std::vector<uint32_t> color(size_t(W) * H);
        std::vector<int32_t> depth(size_t(W) * H);
        std::vector<uint8_t> marks(size_t(W) * H);
        for (size_t i = 0; i < color.size(); ++i) {
            color[i] = std::uniform_int_distribution<uint32_t>()(rng);
            depth[i] = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
        }
        std::vector<uint32_t> plain_color = color;
        std::vector<int32_t> plain_depth = depth;
        const RasterTarget wide{color.data(), depth.data(), marks.data(), W, H};
        const RasterTarget plain{plain_color.data(), plain_depth.data(), marks.data(), W, H};
        const LinearSpan<4> span = GouraudRule::span(s, l, r);
        fill_gouraud_span_eight_wide(span_row(wide, H - 1, s.begin), span, count);
        fill_span_scalar<GouraudRule>(span_row(plain, H - 1, s.begin), {}, span, count);
        ASSERT_EQ(depth, plain_depth) << "count " << count;
        ASSERT_EQ(color, plain_color) << "count " << count;
    }
}
#endif

// The Gouraud spans as the triangles draw them, ends in four-lane vectors:
// their set-up (one four-lane division, the left clip with the channels'
// low bits cleared) and fill against GouraudRule::span and the plain rule.
// Besides the usual ends, ends at the limits of what the walk hands on (depth
// -32768 * 256 and 32767 * 256, channels 0 and 65535), whose differences are
// the largest the four-lane quotients must take exactly; spans over the table
// of extents and at the very end of buffers that end there.
TEST(SpanKernels, GouraudLaneSpansEqualThePlainRule) {
    struct Path {
        const char* name;
        void (*draw)(const RasterTarget&, int32_t, const SpanExtent&, const GouraudRule::SpanEnd&,
                     const GouraudRule::SpanEnd&);
        bool needs_avx2;
    } const paths[] = {
        {"four lanes", draw_gouraud_span_four_wide, false},
#if TESSALINE_EIGHT_LANES
        {"eight lanes", draw_gouraud_span_eight_wide, true}
#endif
    };
    std::mt19937 rng(29);
    auto extreme_end = [&] {
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int>(0, 1)(rng) ? lo : hi; };
        return GouraudRule::SpanEnd{pick(-32768 * 256, 32767 * 256), pick(0, 65535), pick(0, 65535), pick(0, 65535)};
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        if (path.needs_avx2 && !cpu_has_avx2()) continue;
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 60; ++trial) {
                const SpanExtent s = random_extent(rng, count);
                const bool extreme = trial % 3 == 0;
                const GouraudRule::SpanEnd l = extreme ? extreme_end() : random_gouraud_end(rng);
                const GouraudRule::SpanEnd r = extreme ? extreme_end() : random_gouraud_end(rng);
                Canvas lanes = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
                Canvas plain = lanes;
                path.draw(lanes.target(), ROW, s, l, r);
                fill_span_scalar<GouraudRule>(row_of(plain, s), {}, GouraudRule::span(s, l, r), count);
                ASSERT_EQ(lanes.depth, plain.depth) << "count " << count << " trial " << trial;
                ASSERT_EQ(lanes.color, plain.color) << "count " << count << " trial " << trial;
            }
        }
        for (int32_t count : COUNTS) {
            const SpanExtent s = {W - count, W, W - count, W};
            const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
            std::vector<uint32_t> color(size_t(W) * H);
            std::vector<int32_t> depth(size_t(W) * H);
            std::vector<uint8_t> marks(size_t(W) * H);
            for (size_t i = 0; i < color.size(); ++i) {
                color[i] = std::uniform_int_distribution<uint32_t>()(rng);
                depth[i] = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            }
            std::vector<uint32_t> plain_color = color;
            std::vector<int32_t> plain_depth = depth;
            const RasterTarget lanes{color.data(), depth.data(), marks.data(), W, H};
            const RasterTarget plain{plain_color.data(), plain_depth.data(), marks.data(), W, H};
            path.draw(lanes, H - 1, s, l, r);
            fill_span_scalar<GouraudRule>(span_row(plain, H - 1, s.begin), {}, GouraudRule::span(s, l, r), count);
            ASSERT_EQ(depth, plain_depth) << "count " << count;
            ASSERT_EQ(color, plain_color) << "count " << count;
        }
    }
}

#if TESSALINE_EIGHT_LANES
// The eight-lane textured span as the walk hands it over (run only where the
// processor has AVX2): up to four pixels the four-lane paths, beyond that
// groups of eight whose last one has lanes past the span's end switched off,
// or the four-lane paths where that group would reach past the buffers.
// Against the plain rule over the table of spans and longer ones up to the
// view's width, and ending at the very end of the buffers and up to eight
// pixels before it. Pixels past the span's end must come out as they were.
TEST(SpanKernels, EightWideTexturedEqualsThePlainRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(31);
    std::vector<uint32_t> map(MAP_TEXEL_COUNT);
    for (uint32_t& texel : map) texel = std::uniform_int_distribution<uint32_t>()(rng);
    std::uniform_int_distribution<int32_t> coordinate(0, 511 * 256);
    auto draw = [&](Canvas& c, int32_t y, const SpanExtent& s, const TexturedRule::SpanEnd& l,
                    const TexturedRule::SpanEnd& r) {
        TexturedLanesEightWide::fill_span(c.target(), {map.data()}, y, s, _mm_setr_epi32(l.depth, l.u, l.v, 0),
                                          _mm_setr_epi32(r.depth, r.u, r.v, 0));
    };
    std::vector<int32_t> counts(std::begin(COUNTS), std::end(COUNTS));
    counts.insert(counts.end(), {17, 24, 25, 31, 32, 33, W});
    for (int32_t count : counts) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const TexturedRule::SpanEnd l{any_depth(rng), coordinate(rng), coordinate(rng)};
            const TexturedRule::SpanEnd r{any_depth(rng), coordinate(rng), coordinate(rng)};
            Canvas wide = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas plain = wide;
            draw(wide, ROW, s, l, r);
            fill_span_scalar<TexturedRule>(row_of(plain, s), {map.data()}, TexturedRule::span(s, l, r), count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
        }
        for (int32_t gap = 0; gap <= 8 && gap + count <= W; ++gap) {
            const SpanExtent s = {W - gap - count, W - gap, W - gap - count, W - gap};
            const TexturedRule::SpanEnd l{any_depth(rng), coordinate(rng), coordinate(rng)};
            const TexturedRule::SpanEnd r{any_depth(rng), coordinate(rng), coordinate(rng)};
            Canvas wide = Canvas::fixed(W, H);
            for (int32_t x = 0; x < W; ++x) {
                wide.pixel(x, H - 1) = std::uniform_int_distribution<uint32_t>()(rng);
                wide.depth_at(x, H - 1) = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            }
            Canvas plain = wide;
            draw(wide, H - 1, s, l, r);
            fill_span_scalar<TexturedRule>(span_row(plain.target(), H - 1, s.begin), {map.data()},
                                           TexturedRule::span(s, l, r), count);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " gap " << gap;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " gap " << gap;
            ASSERT_TRUE(wide.guards_intact()) << "count " << count << " gap " << gap;
        }
    }
}
#endif

TEST(SpanKernels, FourWideTexturedEqualsThePlainRule) {
    std::mt19937 rng(29);
    std::vector<uint32_t> map(MAP_TEXEL_COUNT);
    for (uint32_t& texel : map) texel = std::uniform_int_distribution<uint32_t>()(rng);
    std::uniform_int_distribution<int32_t> coordinate(0, 511 * 256);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 40; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const TexturedRule::SpanEnd l{any_depth(rng), coordinate(rng), coordinate(rng)};
            const TexturedRule::SpanEnd r{any_depth(rng), coordinate(rng), coordinate(rng)};
            Canvas wide = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas plain = wide, walked = wide;
            const LinearSpan<3> span = TexturedRule::span(s, l, r);
            fill_span_four_wide<TexturedRule>(row_of(wide, s), {map.data()}, span, count);
            fill_span_scalar<TexturedRule>(row_of(plain, s), {map.data()}, span, count);
            // The span as the walk hands it over, with its short-span paths.
            TexturedRule::fill_span(walked.target(), {map.data()}, ROW, s, l, r);
            ASSERT_EQ(wide.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(wide.color, plain.color) << "count " << count << " trial " << trial;
            ASSERT_EQ(walked.depth, plain.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(walked.color, plain.color) << "count " << count << " trial " << trial;
        }
        // Ending at the very end of the buffers, where no group may reach
        // past the span, and a few pixels before it.
        for (int32_t gap : {0, 1, 2, 3}) {
            const SpanExtent s = {W - gap - count, W - gap, W - gap - count, W - gap};
            const TexturedRule::SpanEnd l{any_depth(rng), coordinate(rng), coordinate(rng)};
            const TexturedRule::SpanEnd r{any_depth(rng), coordinate(rng), coordinate(rng)};
            Canvas walked = Canvas::fixed(W, H);
            for (int32_t x = 0; x < W; ++x) {
                walked.pixel(x, H - 1) = std::uniform_int_distribution<uint32_t>()(rng);
                walked.depth_at(x, H - 1) = stored_near(rng, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            }
            Canvas plain = walked;
            TexturedRule::fill_span(walked.target(), {map.data()}, H - 1, s, l, r);
            fill_span_scalar<TexturedRule>(span_row(plain.target(), H - 1, s.begin), {map.data()},
                                           TexturedRule::span(s, l, r), count);
            ASSERT_EQ(walked.depth, plain.depth) << "count " << count << " gap " << gap;
            ASSERT_EQ(walked.color, plain.color) << "count " << count << " gap " << gap;
            ASSERT_TRUE(walked.guards_intact()) << "count " << count << " gap " << gap;
        }
    }
}

// The plain rules against the rasterizers' descriptions, over fewer spans:
// per-pixel slopes (right - left) / width truncating, an exact left clip,
// pixel i at the clipped start plus i slopes, and only a nearer depth drawn.
TEST(SpanRules, FlatPixelIHasTheClippedStartPlusISlopes) {
    std::mt19937 rng(17);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 8; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const int32_t zl = any_depth(rng), zr = any_depth(rng);
            Canvas plain = random_row(rng, false, std::min(zl, zr), std::max(zl, zr));
            Canvas reference = plain;
            fill_span_scalar<FlatRule>(row_of(plain, s), {0xFF123456u}, FlatRule::span(s, zl, zr), count);

            const int32_t dz = (zr - zl) / s.width();
            const int32_t z0 = zl + dz * s.skipped();
            for (int32_t x = s.begin; x < s.end; ++x) {
                const int32_t z = z0 + (x - s.begin) * dz;
                if (z < reference.depth_at(x, ROW)) {
                    reference.depth_at(x, ROW) = z;
                    reference.pixel(x, ROW) = 0xFF123456u;
                }
            }
            ASSERT_EQ(plain.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(plain.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

// Pixel 4g + k takes lane k of group g: (zL + k * dz) plus g additions of
// 4 * dz, every operation rounded to single precision.
TEST(SpanRules, FloatDepthPixelTakesItsLaneOfItsGroup) {
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> depth(-3000.f, 3000.f);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 8; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const float zl = depth(rng), zr = depth(rng);
            Canvas plain = random_row(rng, true, std::min(zl, zr), std::max(zl, zr));
            Canvas reference = plain;
            FloatDepthRule::fill_span_scalar(row_of(plain, s), {0xFF654321u}, FloatDepthRule::span(s, zl, zr), count);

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
            ASSERT_EQ(plain.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(plain.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

// Channel slopes carry the fraction ((cR - cL) * 256 / width) but the left
// clip moves a channel by whole values only, (dc * skipped) >> 8.
TEST(SpanRules, GouraudChannelsAfterTheLeftClipAreWholeValues) {
    std::mt19937 rng(23);
    for (int32_t count : COUNTS) {
        for (int trial = 0; trial < 8; ++trial) {
            const SpanExtent s = random_extent(rng, count);
            const GouraudRule::SpanEnd l = random_gouraud_end(rng), r = random_gouraud_end(rng);
            Canvas plain = random_row(rng, false, std::min(l.depth, r.depth), std::max(l.depth, r.depth));
            Canvas reference = plain;
            fill_span_scalar<GouraudRule>(row_of(plain, s), {}, GouraudRule::span(s, l, r), count);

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
            ASSERT_EQ(plain.depth, reference.depth) << "count " << count << " trial " << trial;
            ASSERT_EQ(plain.color, reference.color) << "count " << count << " trial " << trial;
        }
    }
}

}  // namespace
