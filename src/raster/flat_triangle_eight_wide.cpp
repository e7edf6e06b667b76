// The flat triangle's eight-lane spans. Every function here is compiled for
// AVX2 by its own target attribute, so the rest of the program keeps its
// baseline and this code runs only where draw_flat_triangle found AVX2 at
// start-up.
#include "raster/flat_triangles.h"
#include "raster/span_pixels_eight.h"

// Spans of up to eight pixels stay FlatRule's one or two groups of four:
// as groups of eight they were slower (1.2 to 1.5 times the frame of the
// 16k sphere, whose spans are nearly all that short). Longer ones, half the
// spans of the real meshes, go in groups of eight, the last with its lanes
// past the span's end switched off, where four-lane groups left the
// remainder to the pixel-by-pixel rule and its mispredicted loop exit.
[[gnu::target("avx2")]] void FlatRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                          const SpanExtent& s, SpanEnd left, SpanEnd right) {
    const int32_t count = s.end - s.begin;
    const SpanRow row = span_row(t, y, s.begin);
    if (count <= 8 || ((count + 7) & ~7) > row.room) {
        FlatRule::fill_span(t, k, y, s, left, right);
        return;
    }
    const LinearSpan<FlatRule::N> depth = FlatRule::span(s, left, right);
    const __m256i fill = _mm256_set1_epi32(static_cast<int32_t>(k.color));
    __m256i z = _mm256_add_epi32(_mm256_set1_epi32(depth.value[0]),
                                 _mm256_mullo_epi32(_mm256_set1_epi32(depth.slope[0]),
                                                    _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i step = _mm256_set1_epi32(depth.slope[0] * 8);
    for (int32_t i = 0; i < count; i += 8) {
        const DepthGroup8 g = depth_test8(row, i, count, z);
        if (any_passes(g)) store8_passing(row, i, g, z, fill);
        z = _mm256_add_epi32(z, step);
    }
}

// Walk, span set-up and span fill compiled as one function, as on the
// four-lane path.
[[gnu::flatten, gnu::target("avx2")]] void draw_flat_triangle_eight_wide(ScreenPoint p0, ScreenPoint p1,
                                                                         ScreenPoint p2, int16_t z0, int16_t z1,
                                                                         int16_t z2, uint32_t color,
                                                                         const RasterTarget& t) {
    walk_triangle<FlatRuleEightWide>({p0, {z0}}, {p1, {z1}}, {p2, {z2}}, t, {color | ALPHA_OPAQUE});
}
