// The bump-and-texture triangle's shared-coordinate spans in groups of eight
// (AVX2).
#include "raster/bump_lights_eight.h"
#include "raster/bump_textured_triangle.h"

namespace {

// The shared-coordinate span in groups of eight, lane k of a group at pixel
// i holding pixel i + k, the last group's lanes past the span's end switched
// off (read and written back unchanged); the caller has made sure the
// buffers reach that far. Every slope, depth included, is the rounded
// quotient, all five from one eight-lane division, so the pixels are those of
// the one-by-one span. A group whose pixels are all hidden looks nothing up.
[[gnu::target("avx2")]] inline void fill_groups_of_eight(const SpanRow& row, const SharedBumpTexturedRule::Constants& k,
                                                         const SpanExtent& s, const BumpValues& left,
                                                         const BumpValues& right) {
    const int32_t count = s.end - s.begin;
    // Each quotient rounded as rounded_span_slope rounds it: the differences
    // (of 16-bit values * 256) convert to single precision exactly.
    const __m256 quotient =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_setr_m128i(_mm_sub_epi32(right.coords, left.coords),
                                                           _mm_cvtsi32_si128(right.depth - left.depth))),
                      _mm256_set1_ps(static_cast<float>(s.width())));
    const __m128i slope = _mm_cvtps_epi32(_mm256_castps256_ps128(quotient));
    const __m128i depth_slope = _mm_cvtps_epi32(_mm256_extractf128_ps(quotient, 1));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i at = _mm256_add_epi32(lane, _mm256_set1_epi32(s.skipped()));
    __m256i z = eight_lanes_of_value<0>(_mm_cvtsi32_si128(left.depth), depth_slope, at);
    __m256i value[4] = {
        eight_lanes_of_value<0>(left.coords, slope, at), eight_lanes_of_value<1>(left.coords, slope, at),
        eight_lanes_of_value<2>(left.coords, slope, at), eight_lanes_of_value<3>(left.coords, slope, at)};
    // Which way the bump texels run from lane 0.
    const uint32_t back = _mm_cvtsi128_si32(slope) < 0 ? 7 : 0;
    for (int32_t i = 0;;) {
        const __m256i stored = load8(row.depth + i);
        const __m256i pass =
            _mm256_and_si256(_mm256_cmpgt_epi32(stored, z), _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane));
        if (!_mm256_testz_si256(pass, pass)) {
            const __m256i b = wrapped_map_index8(value[0], value[1]);
            const __m256i light =
                bump_lights8(k.environment_map, bump_slopes8(k.bump_map, b, pass, back), value[2], value[3]);
            const __m256i colors = modulate_bytes8(light, texels8(k.texture_map, b, pass, back));
            store8(row.depth + i, _mm256_blendv_epi8(stored, z, pass));
            store8(row.color + i, _mm256_blendv_epi8(load8(row.color + i), colors, pass));
        }
        i += 8;
        if (i >= count) return;
        z = _mm256_add_epi32(z, eight_step_of_value<0>(depth_slope));
        const __m256i step[4] = {eight_step_of_value<0>(slope), eight_step_of_value<1>(slope),
                                 eight_step_of_value<2>(slope), eight_step_of_value<3>(slope)};
        for (int a = 0; a < 4; ++a) value[a] = _mm256_add_epi32(value[a], step[a]);
    }
}

}  // namespace

[[gnu::target("avx2")]] void SharedBumpTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k,
                                                                        int32_t y, const SpanExtent& s,
                                                                        const SpanEnd& left, const SpanEnd& right) {
    const int32_t count = s.end - s.begin;
    // Short spans, and spans whose last group would reach past the buffers,
    // go one pixel at a time.
    if (count < SHORTEST_GROUPED_SPAN || ((count + 7) & ~7) > span_row(t, y, s.begin).room) {
        SharedBumpTexturedRule::fill_span(t, k, y, s, left, right);
        return;
    }
    fill_groups_of_eight(span_row(t, y, s.begin), k, s, left, right);
}

[[gnu::flatten, gnu::target("avx2")]] void draw_shared_bump_textured_triangle_eight_wide(
    const FixedVertex<5>& v0, const FixedVertex<5>& v1, const FixedVertex<5>& v2,
    const SharedBumpTexturedRule::Constants& k, const RasterTarget& t) {
    walk_triangle<SharedBumpTexturedRuleEightWide>(v0, v1, v2, t, k);
}
