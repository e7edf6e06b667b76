#include "raster/flat_triangles.h"

#include <cstddef>

#include "math/simd.h"

namespace {

constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;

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

LinearSpan<FlatRule::N> FlatRule::span(const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const int32_t dz = (right - left) / s.width();
    // Exact: |dz * skipped| < |right - left|.
    return {{left + dz * s.skipped()}, {dz}};
}

void FlatRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                         SpanEnd right) {
    fill_span_four_wide<FlatRule>(span_row(t, y, s.begin), k, span(s, left, right), s.end - s.begin);
}

FloatDepthLanes FloatDepthRule::span(const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const float dz = static_cast<float>((static_cast<long double>(right) - static_cast<long double>(left)) /
                                        static_cast<long double>(s.width()));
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

void FloatDepthRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                               SpanEnd right) {
    fill_span_four_wide(span_row(t, y, s.begin), k, span(s, left, right), s.end - s.begin);
}

// One pixel at a time: every pixel needs its own mark test.
void ShadowRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd,
                           SpanEnd) {
    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    uint32_t* color = t.color + row;
    uint8_t* marks = t.shadow + row;
    for (int32_t x = s.begin; x < s.end; ++x) {
        if (marks[x] != 0) continue;
        color[x] = saturating_subtract_bytes(color[x], k.color);
        marks[x] = 1;
    }
}

void draw_flat_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                        uint32_t color, const RasterTarget& t) {
    walk_triangle<FlatRule>({p0, {z0}}, {p1, {z1}}, {p2, {z2}}, t, {color | ALPHA_OPAQUE});
}

void draw_flat_triangle_float_depth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1, float z2,
                                    uint32_t color, const RasterTarget& t) {
    walk_triangle<FloatDepthRule>({p0, z0}, {p1, z1}, {p2, z2}, t, {color | ALPHA_OPAQUE});
}

void draw_shadow_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t color, const RasterTarget& t) {
    walk_triangle<ShadowRule>({p0, {}}, {p1, {}}, {p2, {}}, t, {color});
}
