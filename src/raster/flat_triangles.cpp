#include "raster/flat_triangles.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "math/simd.h"
#include "raster/gouraud_triangle.h"

namespace {

uint32_t saturating_subtract_bytes(uint32_t pixel, uint32_t color) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (pixel >> shift) & 0xFFu;
        const uint32_t b = (color >> shift) & 0xFFu;
        result |= (a > b ? a - b : 0u) << shift;
    }
    return result;
}

}  // namespace

FloatDepthLanes FloatDepthRule::span(const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const float dz = extended_slope(left, right, s.width());
    float z = left;
    if (s.left < 0)
        z = static_cast<float>(static_cast<long double>(left) +
                               static_cast<long double>(dz) * static_cast<long double>(-s.left));
    FloatDepthLanes lanes{};
    for (int k = 0; k < 4; ++k) lanes.z[k] = z + static_cast<float>(k) * dz;
    lanes.step = 4.0f * dz;
    return lanes;
}

void FloatDepthRule::fill_pixels(const SpanRow& row, const Constants& k, FloatDepthLanes lanes, int32_t from,
                                 int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        const int lane = (i - from) % 4;
        plot_if_nearer_float(row, i, lanes.z[lane], k.color);
        if (lane == 3) {
            for (float& z : lanes.z) z += lanes.step;
        }
    }
}

void FloatDepthRule::fill_span_scalar(const SpanRow& row, const Constants& k, const FloatDepthLanes& lanes,
                                      int32_t count) {
    fill_pixels(row, k, lanes, 0, count);
}

void FloatDepthRule::fill_span_four_wide(const SpanRow& row, const Constants& k, const FloatDepthLanes& lanes,
                                         int32_t count) {
    const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(k.color));
    const __m128 step = _mm_set1_ps(lanes.step);
    __m128 z = _mm_loadu_ps(lanes.z);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        const DepthGroup g = depth_test4_float(row, i, z);
        if (g.bits != 0) store4_passing(row, i, g, _mm_castps_si128(z), fill);
        z = _mm_add_ps(z, step);
    }
    FloatDepthLanes rest{{}, lanes.step};
    _mm_storeu_ps(rest.z, z);
    fill_pixels(row, k, rest, i, count);
}

namespace {

// Pixels i .. i + 3 with depths z, the lanes outside the span (in_span 0)
// left alone: every lane is written back, a failing or outside one with what
// it held.
inline void float_depth_group(const SpanRow& row, int32_t i, __m128 z, __m128i in_span, __m128i fill) {
    DepthGroup g = depth_test4_float(row, i, z);
    g.pass = _mm_and_si128(g.pass, in_span);
    store4_where(row.depth + i, g.stored, _mm_castps_si128(z), g.pass);
    store4_where(row.color + i, load4(row.color + i), fill, g.pass);
}

}  // namespace

// A seventh of the spans of a finely divided mesh are a single pixel.
// Unclipped, it has lane 0's depth, left + 0 * dz, which is left itself
// whenever left is not zero (-0 plus +0 is +0) and dz is finite, as it is
// for ends within 2^126: then it needs no slope. Other spans of up to eight
// pixels are one group of four, or two, with the lanes past the span's end
// switched off, as the flat rule draws them (see there): the same lanes as
// the groups of four, without the loops.
void FloatDepthRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                               SpanEnd right) {
    const SpanRow row = span_row(t, y, s.begin);
    constexpr float SLOPE_STAYS_FINITE = 0x1p126f;
    if (s.end - s.begin == 1 && s.left >= 0 && left != 0.0f && std::fabs(left) <= SLOPE_STAYS_FINITE &&
        std::fabs(right) <= SLOPE_STAYS_FINITE) {
        plot_if_nearer_float(row, 0, left, k.color);
        return;
    }
    const int32_t count = s.end - s.begin;
    const FloatDepthLanes lanes = span(s, left, right);
    if (count <= 8 && row.room >= 8) {
        const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(k.color));
        const __m128 z = _mm_loadu_ps(lanes.z);
        const __m128i n = _mm_set1_epi32(count);
        float_depth_group(row, 0, z, _mm_cmpgt_epi32(n, _mm_setr_epi32(0, 1, 2, 3)), fill);
        if (count > 4) {
            float_depth_group(row, 4, _mm_add_ps(z, _mm_set1_ps(lanes.step)),
                              _mm_cmpgt_epi32(n, _mm_setr_epi32(4, 5, 6, 7)), fill);
        }
        return;
    }
    fill_span_four_wide(row, k, lanes, count);
}

void ShadowRule::fill_span_scalar(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end) {
    for (int32_t x = begin; x < end; ++x) {
        if (marks[x] != 0) continue;
        color[x] = saturating_subtract_bytes(color[x], k.color);
        marks[x] = 1;
    }
}

namespace {

// Pixels x .. x + 3: the unmarked ones among the first `lanes` are darkened
// and marked, the others keep their color and mark (written back as read).
inline void shade_group(uint32_t* color, uint8_t* marks, int32_t x, __m128i subtract, int32_t lanes = 4) {
    int32_t four_marks;
    std::memcpy(&four_marks, marks + x, 4);
    const __m128i m = _mm_cvtsi32_si128(four_marks);
    __m128i unmarked = _mm_cmpeq_epi8(m, _mm_setzero_si128());  // 0xFF in the bytes of unmarked pixels
    if (lanes < 4) {
        unmarked = _mm_and_si128(unmarked, _mm_cvtsi32_si128(static_cast<int32_t>((1u << (8 * lanes)) - 1)));
    }
    if ((_mm_movemask_epi8(unmarked) & 0xF) == 0) return;
    const __m128i c = load4(color + x);
    store4(color + x, _mm_blendv_epi8(c, _mm_subs_epu8(c, subtract), _mm_cvtepi8_epi32(unmarked)));
    // Unmarked pixels become 1, marked ones keep their mark.
    four_marks = _mm_cvtsi128_si32(_mm_or_si128(m, _mm_and_si128(unmarked, _mm_set1_epi8(1))));
    std::memcpy(marks + x, &four_marks, 4);
}

}  // namespace

void ShadowRule::fill_span_four_wide(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end) {
    fill_span_four_wide(color, marks, k, begin, end, end);
}

// Groups of four from the left. The count mod 4 pixels at the right end are
// one more group: where the buffers reach three pixels past the span, the
// group that starts after the last whole one, its lanes past the span's end
// switched off (read and written back unchanged); at the very end of the
// buffers, the group ending at the span's end. That one overlaps the group
// before it, whose pixels are all marked by then and so are left alone:
// every pixel is still darkened at most once, as the plain rule does it. It
// reads marks and colors the group before has only just stored, in part,
// which the processor cannot take from its stores on the way and waits for,
// and so it is kept for the buffers' end.
void ShadowRule::fill_span_four_wide(uint32_t* color, uint8_t* marks, const Constants& k, int32_t begin, int32_t end,
                                     ptrdiff_t room) {
    if (end - begin < 4) {
        fill_span_scalar(color, marks, k, begin, end);
        return;
    }
    const __m128i subtract = _mm_set1_epi32(static_cast<int32_t>(k.color));
    int32_t x = begin;
    for (; end - x >= 4; x += 4) shade_group(color, marks, x, subtract);
    if (x == end) return;
    if (x + 4 <= room) {
        shade_group(color, marks, x, subtract, end - x);
    } else {
        shade_group(color, marks, end - 4, subtract);
    }
}

void ShadowRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd,
                           SpanEnd) {
    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    fill_span_four_wide(t.color + row, t.shadow + row, k, s.begin, s.end, ptrdiff_t{t.width} * (t.height - y));
}

// Each rasterizer's walk, span set-up and span fill are compiled as one
// function: with spans of a few pixels the calls between them cost as much as
// the pixels.
[[gnu::flatten]] void draw_flat_triangle_four_wide(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0,
                                                   int16_t z1, int16_t z2, uint32_t color, const RasterTarget& t) {
    walk_triangle<FlatRule>({p0, {z0}}, {p1, {z1}}, {p2, {z2}}, t, {color | ALPHA_OPAQUE});
}

namespace {

// Asked once, before main: the answer does not change while the program runs.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

void draw_flat_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                        uint32_t color, const RasterTarget& t) {
#if TESSALINE_EIGHT_LANES
    if (EIGHT_WIDE) {
        draw_flat_triangle_eight_wide(p0, p1, p2, z0, z1, z2, color, t);
        return;
    }
#endif
    draw_flat_triangle_four_wide(p0, p1, p2, z0, z1, z2, color, t);
}

[[gnu::flatten]] void draw_flat_triangle_float_depth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1,
                                                     float z2, uint32_t color, const RasterTarget& t) {
    walk_triangle<FloatDepthRule>({p0, z0}, {p1, z1}, {p2, z2}, t, {color | ALPHA_OPAQUE});
}

[[gnu::flatten]] void draw_shadow_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t color,
                                           const RasterTarget& t) {
    walk_triangle<ShadowRule>({p0, {}}, {p1, {}}, {p2, {}}, t, {color});
}
