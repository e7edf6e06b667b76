#include "raster/bump_triangle.h"

#include "math/simd.h"

// Rounded slopes can carry a coordinate a little below 0 or past its end
// value, never by more than half a unit per step, so nothing here overflows.
// The coordinates step as unsigned values, which wrap exactly as the plain
// rule's a_L + i * slope does.
void BumpRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, const SpanEnd& left,
                         const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    int32_t z = left.depth, dz = 0;
    __m128i value = left.coords, slope = _mm_setzero_si128();
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count != 1 || s.skipped() != 0) {
        const int32_t width = s.width();
        const int32_t skipped = s.skipped();
        dz = (right.depth - left.depth) / width;
        slope = rounded_span_slopes4(_mm_sub_epi32(right.coords, left.coords), width);
        z += dz * skipped;
        value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(skipped)));
    }
    uint32_t bump_u = static_cast<uint32_t>(_mm_cvtsi128_si32(value));
    uint32_t bump_v = static_cast<uint32_t>(_mm_extract_epi32(value, 1));
    uint32_t light_u = static_cast<uint32_t>(_mm_extract_epi32(value, 2));
    uint32_t light_v = static_cast<uint32_t>(_mm_extract_epi32(value, 3));
    const uint32_t d_bump_u = static_cast<uint32_t>(_mm_cvtsi128_si32(slope));
    const uint32_t d_bump_v = static_cast<uint32_t>(_mm_extract_epi32(slope, 1));
    const uint32_t d_light_u = static_cast<uint32_t>(_mm_extract_epi32(slope, 2));
    const uint32_t d_light_v = static_cast<uint32_t>(_mm_extract_epi32(slope, 3));
    for (int32_t i = 0; i < count; ++i) {
        if (z < row.depth[i]) {
            row.depth[i] = z;
            row.color[i] = bump_light_guarded(k.environment_map, k.bump_map, bump_u, bump_v, light_u, light_v);
        }
        z += dz;
        bump_u += d_bump_u;
        bump_v += d_bump_v;
        light_u += d_light_u;
        light_v += d_light_v;
    }
}

namespace {

FixedVertex<5> walk_vertex(const BumpVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v)}};
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_bump_triangle(const BumpVertex& v0, const BumpVertex& v1, const BumpVertex& v2,
                                         const uint32_t* environment_map, const uint8_t* bump_map,
                                         const RasterTarget& t) {
    walk_triangle<BumpRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t, {environment_map, bump_map});
}
