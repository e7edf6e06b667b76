#include "raster/flat_triangles.h"

#include <bit>
#include <cstddef>

#include "math/simd.h"

namespace {

constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;

struct FlatPixels {
    struct State {
        uint32_t* color;  // the row, indexed by x
        int32_t* depth;
        int32_t fill;
        __m128i fill4;
        __m128i z;       // depth of pixels x .. x + 3
        __m128i z_step;  // 4 * dz
    };

    static void group(State& s, int32_t x) {
        const __m128i stored = load4(s.depth + x);
        const __m128i pass = _mm_cmpgt_epi32(stored, s.z);
        if (lane_bits(pass) != 0) {
            store4_where(s.depth + x, stored, s.z, pass);
            store4_where(s.color + x, load4(s.color + x), s.fill4, pass);
        }
        s.z = _mm_add_epi32(s.z, s.z_step);
    }

    static void single(const State& s, int32_t x, int lane) {
        const int32_t z = lane_of(s.z, lane);
        if (z < s.depth[x]) {
            s.depth[x] = z;
            s.color[x] = static_cast<uint32_t>(s.fill);
        }
    }
};

struct FloatDepthPixels {
    struct State {
        uint32_t* color;
        int32_t* depth;  // float bit patterns
        int32_t fill;
        __m128i fill4;
        __m128 z;
        __m128 z_step;  // 4 * dz, rounded to single precision
    };

    static void group(State& s, int32_t x) {
        const __m128i stored = load4(s.depth + x);
        // An unordered comparison (a NaN depth) fails, as the scalar one does.
        const __m128i pass = _mm_castps_si128(_mm_cmplt_ps(s.z, _mm_castsi128_ps(stored)));
        if (lane_bits(pass) != 0) {
            store4_where(s.depth + x, stored, _mm_castps_si128(s.z), pass);
            store4_where(s.color + x, load4(s.color + x), s.fill4, pass);
        }
        s.z = _mm_add_ps(s.z, s.z_step);
    }

    static void single(const State& s, int32_t x, int lane) {
        const float z = lane_of(s.z, lane);
        if (z < std::bit_cast<float>(s.depth[x])) {
            s.depth[x] = std::bit_cast<int32_t>(z);
            s.color[x] = static_cast<uint32_t>(s.fill);
        }
    }
};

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

void FlatRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                         SpanEnd right) {
    const int32_t dz = (right - left) / s.width();
    // Exact: |dz * skipped| < |right - left|.
    const int32_t z = left + dz * s.skipped();
    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    FlatPixels::State state{t.color + row,
                            t.depth + row,
                            static_cast<int32_t>(k.color),
                            _mm_set1_epi32(static_cast<int32_t>(k.color)),
                            lanes_from(z, dz),
                            _mm_set1_epi32(dz * 4)};
    fill_span_in_groups<FlatPixels>(state, s.begin, s.end);
}

void FloatDepthRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                               SpanEnd right) {
    const float dz = static_cast<float>((static_cast<long double>(right) - static_cast<long double>(left)) /
                                        static_cast<long double>(s.width()));
    float z = left;
    if (s.left < 0)
        z = static_cast<float>(static_cast<long double>(left) +
                               static_cast<long double>(dz) * static_cast<long double>(-s.left));
    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    FloatDepthPixels::State state{t.color + row,
                                  t.depth + row,
                                  static_cast<int32_t>(k.color),
                                  _mm_set1_epi32(static_cast<int32_t>(k.color)),
                                  _mm_add_ps(_mm_set1_ps(z), _mm_mul_ps(_mm_set1_ps(dz), _mm_setr_ps(0, 1, 2, 3))),
                                  _mm_set1_ps(4.0f * dz)};
    fill_span_in_groups<FloatDepthPixels>(state, s.begin, s.end);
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
