// The textured triangle's eight-lane spans. Every function here is compiled
// for AVX2 by its own target attribute, so the rest of the program keeps its
// baseline and this code runs only where draw_textured_triangle found AVX2
// at start-up.
#include "raster/gouraud_textured_triangle.h"
#include "raster/map_texels_eight.h"
#include "raster/span_pixels_eight.h"
#include "raster/textured_triangle.h"

// Spans of up to four pixels stay the four-lane ones (inlined here): a
// single pixel or one group of four. Longer ones go in groups of eight, the
// last with its lanes past the span's end switched off (read and written
// back unchanged; their texel indices are wrapped into the map as every
// index is): a span of five to eight pixels is one group and no loop, a
// longer one takes half the loop trips of groups of four. Lane k of a group
// at pixel i is the left end's value + (skipped + i + k) * slope in 32-bit
// integers, which is the four-lane path's (left + skipped * slope) + (i + k)
// * slope to the bit.
[[gnu::target("avx2")]] void TexturedLanesEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                               const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const int32_t count = s.end - s.begin;
    const SpanRow row = span_row(t, y, s.begin);
    if (count <= 4 && row.room >= 4) {
        if (count == 1 && s.skipped() == 0) {
            plot_texel(row, k.map, 0, left);
            return;
        }
        const __m128i slope = eight_lane_span_slopes<4>(_mm_sub_epi32(right, left), s.width());
        const __m128i value = _mm_add_epi32(left, _mm_mullo_epi32(slope, _mm_set1_epi32(s.skipped())));
        draw_last_texel_group(row, k, textured_groups(row, k, value, slope, 0), count);
        return;
    }
    if (count <= 4 || ((count + 7) & ~7) > row.room) {
        TexturedLanes::fill_span(t, k, y, s, left, right);
        return;
    }
    const __m128i slope = eight_lane_span_slopes<4>(_mm_sub_epi32(right, left), s.width());
    const __m256i at = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s.skipped()));
    __m256i z = eight_lanes_of_value<0>(left, slope, at);
    __m256i u = eight_lanes_of_value<1>(left, slope, at);
    __m256i v = eight_lanes_of_value<2>(left, slope, at);
    // The whole groups before the last need no lanes switched off: a span of
    // five to eight pixels is the last group alone, without a loop to leave.
    int32_t i = 0;
    if (count > 8) {
        const __m256i dz = eight_step_of_value<0>(slope), du = eight_step_of_value<1>(slope),
                      dv = eight_step_of_value<2>(slope);
        do {
            const __m256i stored = load8(row.depth + i);
            const DepthGroup8 g = {stored, _mm256_cmpgt_epi32(stored, z)};
            if (any_passes(g)) store8_passing(row, i, g, z, gather8(k.map, wrapped_map_index8(u, v)));
            i += 8;
            z = _mm256_add_epi32(z, dz);
            u = _mm256_add_epi32(u, du);
            v = _mm256_add_epi32(v, dv);
        } while (count - i > 8);
    }
    const DepthGroup8 g = depth_test8(row, i, count, z);
    if (any_passes(g)) store8_passing(row, i, g, z, gather8(k.map, wrapped_map_index8(u, v)));
}

// Walk, span set-up and span fill compiled as one function, as on the
// four-lane path.
[[gnu::flatten, gnu::target("avx2")]] void draw_textured_triangle_eight_wide(ScreenPoint p0, int16_t z0, TexelCoord uv0,
                                                                             ScreenPoint p1, int16_t z1, TexelCoord uv1,
                                                                             ScreenPoint p2, int16_t z2, TexelCoord uv2,
                                                                             const uint32_t* map,
                                                                             const RasterTarget& t) {
    walk_triangle<TexturedLanesEightWide>({p0, {z0, uv0.u, uv0.v}}, {p1, {z1, uv1.u, uv1.v}}, {p2, {z2, uv2.u, uv2.v}},
                                          t, {map});
}
