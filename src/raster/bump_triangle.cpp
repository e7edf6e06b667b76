#include "raster/bump_triangle.h"

#include "math/simd.h"

// Rounded slopes can carry a coordinate a little below 0 or past its end
// value, never by more than half a unit per step, so nothing here overflows.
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
        // Unclipped, the first pixel has the left end's values: its lookups
        // need not wait for the divisions.
        if (skipped != 0) {
            z += dz * skipped;
            value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(skipped)));
        }
    }
    fill_bump_pixels(row, count, z, dz, value, slope,
                     [&](__m128i v) { return bump_light_at(k.environment_map, k.bump_map, bump_lookup_of(v)); });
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
