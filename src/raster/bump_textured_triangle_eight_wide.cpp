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
    // Every slope rounded, the depth's too: bump u, bump v, light u, light v.
    EightLaneSpan span = eight_lane_span(s, left.coords, left.depth, right.coords, right.depth, true);
    // Which way the bump texels run from lane 0.
    const uint32_t back = _mm_cvtsi128_si32(span.slope) < 0 ? 7 : 0;
    for (int32_t i = 0;;) {
        const DepthGroup8 g = depth_test8(row, i, count, span.depth);
        if (any_passes(g)) {
            const __m256i b = wrapped_map_index8(span.value[0], span.value[1]);
            const __m256i light = bump_lights8(k.environment_map, bump_slopes8(k.bump_map, b, g.pass, back),
                                               span.value[2], span.value[3]);
            store8_passing(row, i, g, span.depth, modulate_bytes8(light, texels8(k.texture_map, b, g.pass, back)));
        }
        i += 8;
        if (i >= count) return;
        next_group(span);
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
