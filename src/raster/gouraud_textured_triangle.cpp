#include "raster/gouraud_textured_triangle.h"

#include "math/simd.h"

namespace {

// Pixels 0 .. count - 1 of a span one at a time with the plain rule, the
// values stepped as vectors.
inline void fill_one_by_one(const SpanRow& row, const GouraudTexturedRule::Constants& k,
                            const GouraudTexturedSpan& span, int32_t from, int32_t count) {
    const __m128i at = _mm_set1_epi32(from);
    __m128i shade = _mm_add_epi32(span.shade, _mm_mullo_epi32(span.shade_slope, at));
    __m128i tex = _mm_add_epi32(span.tex, _mm_mullo_epi32(span.tex_slope, at));
    for (int32_t i = from; i < count; ++i) {
        plot_if_nearer(row, i, _mm_cvtsi128_si32(shade), [&] { return GouraudTexturedRule::color(k, shade, tex); });
        shade = _mm_add_epi32(shade, span.shade_slope);
        tex = _mm_add_epi32(tex, span.tex_slope);
    }
}

// Lane k of value a is pixel k's value a: a_L + k * slope, the products in
// 32-bit integers and so exact.
template <int A>
inline __m128i lanes_of_value(__m128i values, __m128i slopes) {
    constexpr int BROADCAST = A * 0x55;
    return _mm_add_epi32(_mm_shuffle_epi32(values, BROADCAST),
                         _mm_mullo_epi32(_mm_shuffle_epi32(slopes, BROADCAST), _mm_setr_epi32(0, 1, 2, 3)));
}

template <int A>
inline __m128i step_of_value(__m128i slopes) {
    return _mm_slli_epi32(_mm_shuffle_epi32(slopes, A * 0x55), 2);
}

// Groups of four from the left, the count mod 4 remaining pixels one by one.
inline void fill_groups_of_four(const SpanRow& row, const GouraudTexturedRule::Constants& k,
                                const GouraudTexturedSpan& span, int32_t count) {
    __m128i value[6] = {
        lanes_of_value<0>(span.shade, span.shade_slope), lanes_of_value<1>(span.shade, span.shade_slope),
        lanes_of_value<2>(span.shade, span.shade_slope), lanes_of_value<3>(span.shade, span.shade_slope),
        lanes_of_value<0>(span.tex, span.tex_slope),     lanes_of_value<1>(span.tex, span.tex_slope)};
    const __m128i step[6] = {step_of_value<0>(span.shade_slope), step_of_value<1>(span.shade_slope),
                             step_of_value<2>(span.shade_slope), step_of_value<3>(span.shade_slope),
                             step_of_value<0>(span.tex_slope),   step_of_value<1>(span.tex_slope)};
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        const DepthGroup g = depth_test4(row, i, value[0]);
        if (g.bits != 0) store4_passing(row, i, g, value[0], GouraudTexturedRule::colors4(k, value));
        for (int a = 0; a < 6; ++a) value[a] = _mm_add_epi32(value[a], step[a]);
    }
    if (i < count) fill_one_by_one(row, k, span, i, count);
}

}  // namespace

void GouraudTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                    const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        plot_if_nearer(row, 0, _mm_cvtsi128_si32(left.shade), [&] { return color(k, left.shade, left.tex); });
        return;
    }
    const GouraudTexturedSpan span = gouraud_textured_span(s, left, right);
    if (count < 4) {
        fill_one_by_one(row, k, span, 0, count);
    } else {
        fill_groups_of_four(row, k, span, count);
    }
}

namespace {

FixedVertex<6> walk_vertex(const GouraudTexVertex& v) {
    return {v.pos, {v.depth, v.light.blue, v.light.green, v.light.red, uint16_t(v.tex.u), uint16_t(v.tex.v)}};
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_gouraud_textured_triangle(const GouraudTexVertex& v0, const GouraudTexVertex& v1,
                                                     const GouraudTexVertex& v2, const uint32_t* texture_map,
                                                     const RasterTarget& t) {
    walk_triangle<GouraudTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t, {texture_map});
}
