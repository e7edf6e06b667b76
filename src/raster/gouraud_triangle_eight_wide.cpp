// The Gouraud triangle with eight-lane spans. Every function here is
// compiled for AVX2 by its own target attribute, so the rest of the program
// keeps its baseline and this code runs only where draw_gouraud_triangle
// found AVX2 at start-up.
#include "raster/gouraud_triangle.h"
#include "raster/span_pixels_eight.h"

namespace {

// The Gouraud span fill eight lanes at a time from the four lanes of a span: every
// group, the last one included, with its lanes past the span's end switched
// off, the plain rule where the last group would reach past the buffers.
[[gnu::target("avx2")]] inline void fill_gouraud_lanes_eight_wide(const SpanRow& row, const GouraudSpanLanes& s,
                                                                  int32_t count) {
    if (((count + 7) & ~7) > row.room) {
        fill_gouraud_lanes_plain(row, s, count);
        return;
    }
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i value[GouraudRule::N] = {
        _mm256_add_epi32(lane_to_eight<0>(s.value), _mm256_mullo_epi32(lane_to_eight<0>(s.slope), lane)),
        _mm256_add_epi32(lane_to_eight<1>(s.value), _mm256_mullo_epi32(lane_to_eight<1>(s.slope), lane)),
        _mm256_add_epi32(lane_to_eight<2>(s.value), _mm256_mullo_epi32(lane_to_eight<2>(s.slope), lane)),
        _mm256_add_epi32(lane_to_eight<3>(s.value), _mm256_mullo_epi32(lane_to_eight<3>(s.slope), lane))};
    // The first group on its own: most spans end in it, and they need no
    // steps from group to group.
    const DepthGroup8 first = depth_test8(row, 0, count, value[0]);
    if (any_passes(first)) store8_passing(row, 0, first, value[0], GouraudRule::colors8({}, value));
    if (count <= 8) return;
    const __m128i group_step = _mm_slli_epi32(s.slope, 3);
    const __m256i step[GouraudRule::N] = {lane_to_eight<0>(group_step), lane_to_eight<1>(group_step),
                                          lane_to_eight<2>(group_step), lane_to_eight<3>(group_step)};
    for (int32_t i = 8; i < count; i += 8) {
        for (int a = 0; a < GouraudRule::N; ++a) value[a] = _mm256_add_epi32(value[a], step[a]);
        const DepthGroup8 g = depth_test8(row, i, count, value[0]);
        if (any_passes(g)) store8_passing(row, i, g, value[0], GouraudRule::colors8({}, value));
    }
}

}  // namespace

[[gnu::target("avx2")]] void GouraudRuleEightWide::fill_span(const RasterTarget& t, const Constants&, int32_t y,
                                                             const SpanExtent& s, __m128i left, __m128i right) {
    fill_gouraud_span<eight_lane_span_slopes<4>>(t, y, s, left, right, fill_gouraud_lanes_eight_wide);
}

[[gnu::target("avx2")]] void draw_gouraud_span_eight_wide(const RasterTarget& t, int32_t y, const SpanExtent& s,
                                                          const GouraudRule::SpanEnd& left,
                                                          const GouraudRule::SpanEnd& right) {
    GouraudRuleEightWide::fill_span(t, {}, y, s, gouraud_span_end_lanes(left), gouraud_span_end_lanes(right));
}

[[gnu::target("avx2")]] void fill_gouraud_span_eight_wide(const SpanRow& row, const LinearSpan<GouraudRule::N>& s,
                                                          int32_t count) {
    fill_gouraud_lanes_eight_wide(row, {load4(s.value), load4(s.slope)}, count);
}

// Walk, span set-up and span fill compiled as one function, as on the
// four-lane path.
[[gnu::flatten, gnu::target("avx2")]] void draw_gouraud_vertices_eight_wide(const GouraudVertex& v0,
                                                                            const GouraudVertex& v1,
                                                                            const GouraudVertex& v2,
                                                                            const RasterTarget& t) {
    walk_triangle<GouraudRuleEightWide>(v0, v1, v2, t, {});
}

[[gnu::target("avx2")]] void draw_gouraud_triangle_eight_wide(ScreenPoint p0, int16_t z0, ChannelColor c0,
                                                              ScreenPoint p1, int16_t z1, ChannelColor c1,
                                                              ScreenPoint p2, int16_t z2, ChannelColor c2,
                                                              const RasterTarget& t) {
    draw_gouraud_vertices_eight_wide(gouraud_vertex(p0, z0, c0), gouraud_vertex(p1, z1, c1), gouraud_vertex(p2, z2, c2),
                                     t);
}
