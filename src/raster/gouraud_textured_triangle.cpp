#include "raster/gouraud_textured_triangle.h"

#include "math/simd.h"
#include "raster/gouraud_triangle.h"
#include "raster/map_texels_eight.h"
#include "raster/span_pixels_eight.h"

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

// An unclipped single pixel, whose values are the left end's. Its color is
// formed before the depth test is decided (the texel index is wrapped into
// the map, so the read is always inside) and plotted without a branch.
inline void plot_single_pixel(const SpanRow& row, const GouraudTexturedRule::Constants& k, __m128i shade, __m128i tex) {
    plot_nearer(row, 0, _mm_cvtsi128_si32(shade), GouraudTexturedRule::color(k, shade, tex));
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

// Lane 1 of v plus lane 3 shifted left by 16 (blue and red side by side).
inline __m128i blue_red_lane(__m128i v) {
    return _mm_add_epi32(v, _mm_slli_epi32(_mm_srli_si128(v, 8), 16));
}

// The colors of four pixels whose light values, each below 2^16, lie side by
// side in 16-bit lanes (v: depth, blue + red * 65536, green, tex u, tex v):
// each whole channel is its 16-bit lane shifted right by 8, at most 255, as
// GouraudTexturedRule::colors4 limits it.
inline __m128i colors4_of_light_bytes(const GouraudTexturedRule::Constants& k, const __m128i (&v)[5]) {
    const __m128i texel = gather4(k.texture_map, wrapped_map_index4(v[3], v[4]));
    const __m128i blue_red_products =
        _mm_mullo_epi16(_mm_and_si128(texel, _mm_set1_epi32(0x00FF00FF)), _mm_srli_epi16(v[1], 8));
    // As in colors4: the 16-bit shift brings texel byte 1 into the low half
    // of each lane, and green's high half (0) clears byte 3's product.
    const __m128i green_product = _mm_mullo_epi16(_mm_srli_epi16(texel, 8), _mm_srli_epi32(v[2], 8));
    return _mm_or_si128(_mm_srli_epi16(blue_red_products, 8), _mm_and_si128(green_product, _mm_set1_epi32(0xFF00)));
}

// Groups of four from the left, the count mod 4 remaining pixels one by one;
// with LIGHT_BYTES (lights of 0..255) blue and red are stepped as one value,
// as in the eight-lane spans.
template <bool LIGHT_BYTES>
inline void fill_groups_of_four(const SpanRow& row, const GouraudTexturedRule::Constants& k,
                                const GouraudTexturedSpan& span, int32_t count) {
    int32_t i = 0;
    if constexpr (LIGHT_BYTES) {
        const __m128i packed = blue_red_lane(span.shade), packed_slope = blue_red_lane(span.shade_slope);
        __m128i value[5] = {lanes_of_value<0>(span.shade, span.shade_slope), lanes_of_value<1>(packed, packed_slope),
                            lanes_of_value<2>(span.shade, span.shade_slope),
                            lanes_of_value<0>(span.tex, span.tex_slope), lanes_of_value<1>(span.tex, span.tex_slope)};
        const __m128i step[5] = {step_of_value<0>(span.shade_slope), step_of_value<1>(packed_slope),
                                 step_of_value<2>(span.shade_slope), step_of_value<0>(span.tex_slope),
                                 step_of_value<1>(span.tex_slope)};
        for (; count - i >= 4; i += 4) {
            const DepthGroup g = depth_test4(row, i, value[0]);
            if (g.bits != 0) store4_passing(row, i, g, value[0], colors4_of_light_bytes(k, value));
            for (int a = 0; a < 5; ++a) value[a] = _mm_add_epi32(value[a], step[a]);
        }
    } else {
        __m128i value[6] = {
            lanes_of_value<0>(span.shade, span.shade_slope), lanes_of_value<1>(span.shade, span.shade_slope),
            lanes_of_value<2>(span.shade, span.shade_slope), lanes_of_value<3>(span.shade, span.shade_slope),
            lanes_of_value<0>(span.tex, span.tex_slope),     lanes_of_value<1>(span.tex, span.tex_slope)};
        const __m128i step[6] = {step_of_value<0>(span.shade_slope), step_of_value<1>(span.shade_slope),
                                 step_of_value<2>(span.shade_slope), step_of_value<3>(span.shade_slope),
                                 step_of_value<0>(span.tex_slope),   step_of_value<1>(span.tex_slope)};
        for (; count - i >= 4; i += 4) {
            const DepthGroup g = depth_test4(row, i, value[0]);
            if (g.bits != 0) store4_passing(row, i, g, value[0], GouraudTexturedRule::colors4(k, value));
            for (int a = 0; a < 6; ++a) value[a] = _mm_add_epi32(value[a], step[a]);
        }
    }
    if (i < count) fill_one_by_one(row, k, span, i, count);
}

// A span of at most four pixels as one group of four lanes, those past its
// end switched off (read and written back unchanged, so row.room must be at
// least 4); with LIGHT_BYTES blue and red in one value.
template <bool LIGHT_BYTES>
inline void fill_one_group_of_four(const SpanRow& row, const GouraudTexturedRule::Constants& k,
                                   const GouraudTexturedSpan& span, int32_t count) {
    const __m128i wanted = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(count));
    if constexpr (LIGHT_BYTES) {
        const __m128i packed = blue_red_lane(span.shade), packed_slope = blue_red_lane(span.shade_slope);
        const __m128i value[5] = {
            lanes_of_value<0>(span.shade, span.shade_slope), lanes_of_value<1>(packed, packed_slope),
            lanes_of_value<2>(span.shade, span.shade_slope), lanes_of_value<0>(span.tex, span.tex_slope),
            lanes_of_value<1>(span.tex, span.tex_slope)};
        DepthGroup g = depth_test4(row, 0, value[0]);
        g.pass = _mm_and_si128(g.pass, wanted);
        if (!_mm_testz_si128(g.pass, g.pass)) store4_passing(row, 0, g, value[0], colors4_of_light_bytes(k, value));
    } else {
        const __m128i value[6] = {
            lanes_of_value<0>(span.shade, span.shade_slope), lanes_of_value<1>(span.shade, span.shade_slope),
            lanes_of_value<2>(span.shade, span.shade_slope), lanes_of_value<3>(span.shade, span.shade_slope),
            lanes_of_value<0>(span.tex, span.tex_slope),     lanes_of_value<1>(span.tex, span.tex_slope)};
        DepthGroup g = depth_test4(row, 0, value[0]);
        g.pass = _mm_and_si128(g.pass, wanted);
        if (!_mm_testz_si128(g.pass, g.pass)) {
            store4_passing(row, 0, g, value[0], GouraudTexturedRule::colors4(k, value));
        }
    }
}

// The texels of a span lie between those of its ends. The left end's are
// mostly on a line the row above read; the right end's line may be new, and
// asked for at the span's start it arrives while the slopes are divided.
inline void ask_for_texel_line(const uint32_t* map, __m128i tex) {
    _mm_prefetch(
        reinterpret_cast<const char*>(map + wrapped_map_index(static_cast<uint32_t>(_mm_cvtsi128_si32(tex)),
                                                              static_cast<uint32_t>(_mm_extract_epi32(tex, 1)))),
        _MM_HINT_T0);
}

}  // namespace

namespace {

template <bool LIGHT_BYTES>
inline void fill_four_wide(const RasterTarget& t, const GouraudTexturedRule::Constants& k, int32_t y,
                           const SpanExtent& s, GouraudTexturedEdges::Values left, GouraudTexturedEdges::Values right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        plot_single_pixel(row, k, left.shade, left.tex);
        return;
    }
    ask_for_texel_line(k.texture_map, right.tex);
    const GouraudTexturedSpan span = gouraud_textured_span(s, left, right);
    if (count < 4) {
        fill_one_by_one(row, k, span, 0, count);
    } else {
        fill_groups_of_four<LIGHT_BYTES>(row, k, span, count);
    }
}

}  // namespace

void GouraudTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                    SpanEnd left, SpanEnd right) {
    fill_four_wide<false>(t, k, y, s, left, right);
}

void GouraudTexturedRuleLightBytes::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                              SpanEnd left, SpanEnd right) {
    fill_four_wide<true>(t, k, y, s, left, right);
}

#if TESSALINE_EIGHT_LANES
__m256i GouraudTexturedRuleEightWide::colors8(const Constants& k, const __m256i (&v)[N], __m256i wanted,
                                              uint32_t back) {
    const __m256i texel = texels8(k.texture_map, wrapped_map_index8(v[4], v[5]), wanted, back);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i blue = _mm256_min_epu32(_mm256_srli_epi32(v[1], 8), byte);
    const __m256i green = _mm256_min_epu32(_mm256_srli_epi32(v[2], 8), byte);
    const __m256i red = _mm256_min_epu32(_mm256_srli_epi32(v[3], 8), byte);
    const __m256i blue_red = _mm256_or_si256(blue, _mm256_slli_epi32(red, 16));
    const __m256i blue_red_products =
        _mm256_mullo_epi16(_mm256_and_si256(texel, _mm256_set1_epi32(0x00FF00FF)), blue_red);
    const __m256i green_product = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texel, 8), byte), green);
    return _mm256_or_si256(_mm256_srli_epi16(blue_red_products, 8),
                           _mm256_and_si256(green_product, _mm256_set1_epi32(0xFF00)));
}

namespace {

// The colors of eight pixels whose light values, each below 2^16, lie side by
// side in 16-bit lanes: blue and red in one value (blue in the low half),
// green in the low half of another. Each whole channel is then its 16-bit
// lane shifted right by 8, at most 255, as colors8 limits it.
[[gnu::target("avx2")]] inline __m256i colors8_of_light_bytes(const GouraudTexturedRule::Constants& k, __m256i blue_red,
                                                              __m256i green, __m256i u, __m256i v, __m256i wanted,
                                                              uint32_t back) {
    const __m256i texel = texels8(k.texture_map, wrapped_map_index8(u, v), wanted, back);
    const __m256i blue_red_products =
        _mm256_mullo_epi16(_mm256_and_si256(texel, _mm256_set1_epi32(0x00FF00FF)), _mm256_srli_epi16(blue_red, 8));
    const __m256i green_product = _mm256_mullo_epi16(
        _mm256_and_si256(_mm256_srli_epi32(texel, 8), _mm256_set1_epi32(0xFF)), _mm256_srli_epi32(green, 8));
    return _mm256_or_si256(_mm256_srli_epi16(blue_red_products, 8),
                           _mm256_and_si256(green_product, _mm256_set1_epi32(0xFF00)));
}

// The eight-lane span of GouraudTexturedRuleEightWide, or with LIGHT_BYTES
// that of GouraudTexturedRuleEightWideLightBytes.
template <bool LIGHT_BYTES>
[[gnu::target("avx2")]] inline void fill_eight_wide(const RasterTarget& t, const GouraudTexturedRule::Constants& k,
                                                    int32_t y, const SpanExtent& s, GouraudTexturedEdges::Values left,
                                                    GouraudTexturedEdges::Values right) {
    constexpr int N = GouraudTexturedRule::N;
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    if (count == 1 && s.skipped() == 0) {
        plot_single_pixel(row, k, left.shade, left.tex);
        return;
    }
    const int32_t width = s.width();
    const __m128i shade_difference = _mm_sub_epi32(right.shade, left.shade);
    const __m128i tex_difference = _mm_sub_epi32(right.tex, left.tex);
    const __m128i shade_slope = eight_lane_span_slopes<4>(shade_difference, width);
    const __m128i tex_slope = eight_lane_span_slopes<2>(tex_difference, width);
    // At the very end of the buffers the last group would reach past them.
    if (((count + 7) & ~7) > row.room || count <= 4) {
        const __m128i skipped = _mm_set1_epi32(s.skipped());
        const GouraudTexturedSpan span = {_mm_add_epi32(left.shade, _mm_mullo_epi32(shade_slope, skipped)),
                                          _mm_add_epi32(left.tex, _mm_mullo_epi32(tex_slope, skipped)), shade_slope,
                                          tex_slope};
        // Spans of up to four pixels as one group of four: for them the
        // eight-lane set-up (every value spread to both halves, the run
        // test of texels8) costs more than their pixels.
        if (count <= 4 && row.room >= 4) {
            fill_one_group_of_four<LIGHT_BYTES>(row, k, span, count);
        } else {
            fill_one_by_one(row, k, span, 0, count);
        }
        return;
    }
    // Only the longer spans ask for the right end's texel line: those of a few
    // pixels find their texels on the lines of the left end.
    ask_for_texel_line(k.texture_map, right.tex);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Every lane starts from the left end, pixel k lying skipped + k pixels
    // right of it: a left clip needs no products of its own.
    const __m256i at = _mm256_add_epi32(lane, _mm256_set1_epi32(s.skipped()));
    const uint32_t back = _mm_cvtsi128_si32(tex_slope) < 0 ? 7 : 0;
    // The steps are spread from the slopes shifted first: spread slopes
    // shared with the lanes' set-up would be kept (on the stack) through every
    // span's first group for the few spans longer than eight pixels.
    if constexpr (LIGHT_BYTES) {
        // blue + red * 65536 is linear in the pixel as both are, in wrapping
        // 32-bit arithmetic; with blue in 0 .. 65535 its low half is blue and
        // its high half red (mod 65536, which holds red too).
        const __m128i packed = blue_red_lane(left.shade), packed_slope = blue_red_lane(shade_slope);
        __m256i z = eight_lanes_of_value<0>(left.shade, shade_slope, at);
        __m256i blue_red = eight_lanes_of_value<1>(packed, packed_slope, at);
        __m256i green = eight_lanes_of_value<2>(left.shade, shade_slope, at);
        __m256i u = eight_lanes_of_value<0>(left.tex, tex_slope, at);
        __m256i v = eight_lanes_of_value<1>(left.tex, tex_slope, at);
        DepthGroup8 g = depth_test8(row, 0, count, z);
        if (any_passes(g)) store8_passing(row, 0, g, z, colors8_of_light_bytes(k, blue_red, green, u, v, g.pass, back));
        if (count <= 8) return;
        const __m128i shade_step = _mm_slli_epi32(shade_slope, 3);
        const __m128i packed_step = _mm_slli_epi32(packed_slope, 3);
        const __m128i tex_step = _mm_slli_epi32(tex_slope, 3);
        const __m256i z_step = lane_to_eight<0>(shade_step), blue_red_step = lane_to_eight<1>(packed_step),
                      green_step = lane_to_eight<2>(shade_step), u_step = lane_to_eight<0>(tex_step),
                      v_step = lane_to_eight<1>(tex_step);
        for (int32_t i = 8; i < count; i += 8) {
            z = _mm256_add_epi32(z, z_step);
            blue_red = _mm256_add_epi32(blue_red, blue_red_step);
            green = _mm256_add_epi32(green, green_step);
            u = _mm256_add_epi32(u, u_step);
            v = _mm256_add_epi32(v, v_step);
            g = depth_test8(row, i, count, z);
            if (any_passes(g))
                store8_passing(row, i, g, z, colors8_of_light_bytes(k, blue_red, green, u, v, g.pass, back));
        }
    } else {
        __m256i value[N] = {
            eight_lanes_of_value<0>(left.shade, shade_slope, at), eight_lanes_of_value<1>(left.shade, shade_slope, at),
            eight_lanes_of_value<2>(left.shade, shade_slope, at), eight_lanes_of_value<3>(left.shade, shade_slope, at),
            eight_lanes_of_value<0>(left.tex, tex_slope, at),     eight_lanes_of_value<1>(left.tex, tex_slope, at)};
        DepthGroup8 g = depth_test8(row, 0, count, value[0]);
        if (any_passes(g))
            store8_passing(row, 0, g, value[0], GouraudTexturedRuleEightWide::colors8(k, value, g.pass, back));
        if (count <= 8) return;
        const __m128i shade_step = _mm_slli_epi32(shade_slope, 3);
        const __m128i tex_step = _mm_slli_epi32(tex_slope, 3);
        const __m256i step[N] = {lane_to_eight<0>(shade_step), lane_to_eight<1>(shade_step),
                                 lane_to_eight<2>(shade_step), lane_to_eight<3>(shade_step),
                                 lane_to_eight<0>(tex_step),   lane_to_eight<1>(tex_step)};
        for (int32_t i = 8; i < count; i += 8) {
            for (int a = 0; a < N; ++a) value[a] = _mm256_add_epi32(value[a], step[a]);
            g = depth_test8(row, i, count, value[0]);
            if (any_passes(g))
                store8_passing(row, i, g, value[0], GouraudTexturedRuleEightWide::colors8(k, value, g.pass, back));
        }
    }
}

}  // namespace

void GouraudTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                             SpanEnd left, SpanEnd right) {
    fill_eight_wide<false>(t, k, y, s, left, right);
}

void GouraudTexturedRuleEightWideLightBytes::fill_span(const RasterTarget& t, const Constants& k, int32_t y,
                                                       const SpanExtent& s, SpanEnd left, SpanEnd right) {
    fill_eight_wide<true>(t, k, y, s, left, right);
}
#endif

namespace {

// The frame hands in lights of 0..255, whose every interpolated value fits in
// 16 bits: the spans then carry blue and red in one register and need no
// limits.
bool lights_are_bytes(const GouraudTexVertex& v0, const GouraudTexVertex& v1, const GouraudTexVertex& v2) {
    return ((v0.light.blue | v0.light.green | v0.light.red | v1.light.blue | v1.light.green | v1.light.red |
             v2.light.blue | v2.light.green | v2.light.red) &
            ~0xFF) == 0;
}

// Asked once, before main: the answer does not change while the program runs.
#if TESSALINE_EIGHT_LANES
const bool EIGHT_WIDE = cpu_has_avx2();
#endif

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_gouraud_textured_triangle_four_wide(const GouraudTexVertex& v0, const GouraudTexVertex& v1,
                                                               const GouraudTexVertex& v2, const uint32_t* texture_map,
                                                               const RasterTarget& t) {
    if (lights_are_bytes(v0, v1, v2)) {
        walk_triangle<GouraudTexturedRuleLightBytes>(gouraud_textured_vertex(v0), gouraud_textured_vertex(v1),
                                                     gouraud_textured_vertex(v2), t, {texture_map});
    } else {
        walk_triangle<GouraudTexturedRule>(gouraud_textured_vertex(v0), gouraud_textured_vertex(v1),
                                           gouraud_textured_vertex(v2), t, {texture_map});
    }
}

#if TESSALINE_EIGHT_LANES
[[gnu::flatten, gnu::target("avx2")]] void draw_gouraud_textured_triangle_eight_wide(const GouraudTexVertex& v0,
                                                                                     const GouraudTexVertex& v1,
                                                                                     const GouraudTexVertex& v2,
                                                                                     const uint32_t* texture_map,
                                                                                     const RasterTarget& t) {
    if (lights_are_bytes(v0, v1, v2)) {
        walk_triangle<GouraudTexturedRuleEightWideLightBytes>(gouraud_textured_vertex(v0), gouraud_textured_vertex(v1),
                                                              gouraud_textured_vertex(v2), t, {texture_map});
    } else {
        walk_triangle<GouraudTexturedRuleEightWide>(gouraud_textured_vertex(v0), gouraud_textured_vertex(v1),
                                                    gouraud_textured_vertex(v2), t, {texture_map});
    }
}
#endif

void draw_gouraud_textured_triangle(const GouraudTexVertex& v0, const GouraudTexVertex& v1, const GouraudTexVertex& v2,
                                    const uint32_t* texture_map, const RasterTarget& t) {
#if TESSALINE_EIGHT_LANES
    if (EIGHT_WIDE) {
        draw_gouraud_textured_triangle_eight_wide(v0, v1, v2, texture_map, t);
        return;
    }
#endif
    draw_gouraud_textured_triangle_four_wide(v0, v1, v2, texture_map, t);
}
