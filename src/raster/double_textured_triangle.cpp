#include "raster/double_textured_triangle.h"

#include <immintrin.h>

#include "math/simd.h"
#include "raster/gouraud_triangle.h"

// Rounded slopes can carry a coordinate a little below 0 or past its end
// value, never by more than half a unit per step, so nothing here overflows;
// the texel indices wrap into the maps whatever the coordinates.
LinearSpan<DoubleTexturedRule::N> DoubleTexturedRule::span(const SpanExtent& s, const SpanEnd& left,
                                                           const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const __m128i map_slope = rounded_span_slopes4(_mm_sub_epi32(right.map, left.map), width);
    LinearSpan<N> span;
    span.slope[0] = (right.depth - left.depth) / width;
    span.value[0] = left.depth + span.slope[0] * skipped;
    store4(&span.slope[1], map_slope);
    store4(&span.value[1], _mm_add_epi32(left.map, _mm_mullo_epi32(map_slope, _mm_set1_epi32(skipped))));
    return span;
}

void DoubleTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                   const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        fill_single_pixel(row, k, left);
        return;
    }
    fill_span_four_wide<DoubleTexturedRule>(row, k, span(s, left, right), count);
}

namespace {

// The four texels of each half of index, fetched one by one: the gather
// instruction costs more than eight loads.
[[gnu::target("avx2")]] __m256i gather8(const uint32_t* map, __m256i index) {
    return _mm256_setr_m128i(gather4(map, _mm256_castsi256_si128(index)),
                             gather4(map, _mm256_extracti128_si256(index, 1)));
}

[[gnu::target("avx2")]] __m256i wrapped_map_index8(__m256i u, __m256i v) {
    const __m256i row = _mm256_slli_epi32(_mm256_srli_epi32(v, 8), 9);
    return _mm256_and_si256(_mm256_add_epi32(row, _mm256_srli_epi32(u, 8)), _mm256_set1_epi32(int32_t{MAP_INDEX_MASK}));
}

// modulate_bytes for eight texel pairs; the unpacks and the pack work within
// each 128-bit half, so every texel keeps its lane.
[[gnu::target("avx2")]] __m256i modulate_bytes8(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), 8);
    const __m256i high =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), 8);
    return _mm256_packus_epi16(low, high);
}

// Lane k = lane a of start + k * lane a of step.
[[gnu::target("avx2")]] __m256i lanes8_of(__m128i start, __m128i step, int a) {
    const __m256i pick = _mm256_set1_epi32(a);
    return _mm256_add_epi32(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(start), pick),
                            _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(step), pick),
                                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

FixedVertex<5> walk_vertex(const DoubleTexVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.tex.u), uint16_t(v.tex.v), uint16_t(v.env.u), uint16_t(v.env.v)}};
}

}  // namespace

[[gnu::target("avx2")]] void DoubleTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k,
                                                                    int32_t y, const SpanExtent& s, const SpanEnd& left,
                                                                    const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        DoubleTexturedRule::fill_single_pixel(row, k, left);
        return;
    }
    if (((count + 7) & ~7) > row.room) {
        fill_pixels<DoubleTexturedRule>(row, k, DoubleTexturedRule::span(s, left, right), 0, count);
        return;
    }
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    // The four coordinate slopes and the depth slope from one eight-lane
    // division: the coordinates' quotients rounded as rounded_span_slopes4
    // rounds them, the depth's truncated, which for a difference below 2^24
    // (every depth lies between its vertices' 16-bit values * 256) is the
    // integer quotient (see truncated_span_slopes4).
    const __m256 quotient =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_setr_m128i(_mm_sub_epi32(right.map, left.map),
                                                           _mm_cvtsi32_si128(right.depth - left.depth))),
                      _mm256_set1_ps(static_cast<float>(width)));
    const __m128i map_slope = _mm_cvtps_epi32(_mm256_castps256_ps128(quotient));
    const __m128i depth_slope = _mm_cvttps_epi32(_mm256_extractf128_ps(quotient, 1));
    const __m128i map_start = _mm_add_epi32(left.map, _mm_mullo_epi32(map_slope, _mm_set1_epi32(skipped)));
    const __m128i depth_start =
        _mm_add_epi32(_mm_cvtsi32_si128(left.depth), _mm_mullo_epi32(depth_slope, _mm_set1_epi32(skipped)));

    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i z = lanes8_of(depth_start, depth_slope, 0);
    __m256i tex_u = lanes8_of(map_start, map_slope, 0), tex_v = lanes8_of(map_start, map_slope, 1);
    __m256i env_u = lanes8_of(map_start, map_slope, 2), env_v = lanes8_of(map_start, map_slope, 3);
    const __m256i z_step = _mm256_slli_epi32(_mm256_broadcastd_epi32(depth_slope), 3);
    const __m256i map_step = _mm256_slli_epi32(_mm256_castsi128_si256(map_slope), 3);
    const __m256i tex_u_step = _mm256_permutevar8x32_epi32(map_step, _mm256_set1_epi32(0));
    const __m256i tex_v_step = _mm256_permutevar8x32_epi32(map_step, _mm256_set1_epi32(1));
    const __m256i env_u_step = _mm256_permutevar8x32_epi32(map_step, _mm256_set1_epi32(2));
    const __m256i env_v_step = _mm256_permutevar8x32_epi32(map_step, _mm256_set1_epi32(3));
    for (int32_t i = 0; i < count; i += 8) {
        const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.depth + i));
        const __m256i pass =
            _mm256_and_si256(_mm256_cmpgt_epi32(stored, z), _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane));
        // A group whose pixels are all hidden reads no texel.
        if (!_mm256_testz_si256(pass, pass)) {
            const __m256i colors = modulate_bytes8(gather8(k.texture_map, wrapped_map_index8(tex_u, tex_v)),
                                                   gather8(k.environment_map, wrapped_map_index8(env_u, env_v)));
            __m256i* depth = reinterpret_cast<__m256i*>(row.depth + i);
            __m256i* color = reinterpret_cast<__m256i*>(row.color + i);
            _mm256_storeu_si256(depth, _mm256_blendv_epi8(stored, z, pass));
            _mm256_storeu_si256(color, _mm256_blendv_epi8(_mm256_loadu_si256(color), colors, pass));
        }
        z = _mm256_add_epi32(z, z_step);
        tex_u = _mm256_add_epi32(tex_u, tex_u_step);
        tex_v = _mm256_add_epi32(tex_v, tex_v_step);
        env_u = _mm256_add_epi32(env_u, env_u_step);
        env_v = _mm256_add_epi32(env_v, env_v_step);
    }
}

void DoubleTexturedRuleEightWide::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                            const EndValues& left, const EndValues& right) {
    fill_span(t, k, y, s, SpanEnd{lanes_of(left, 1), left[0]}, SpanEnd{lanes_of(right, 1), right[0]});
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_double_textured_triangle_four_wide(const DoubleTexVertex& v0, const DoubleTexVertex& v1,
                                                              const DoubleTexVertex& v2,
                                                              const uint32_t* environment_map,
                                                              const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                      {texture_map, environment_map});
}

// The same with the eight-lane spans, compiled for AVX2 as a whole.
[[gnu::flatten, gnu::target("avx2")]] void draw_double_textured_triangle_eight_wide(
    const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2, const uint32_t* environment_map,
    const uint32_t* texture_map, const RasterTarget& t) {
    walk_triangle<DoubleTexturedRuleEightWide>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                               {texture_map, environment_map});
}

namespace {

// Asked once, before main: the answer does not change while the program runs.
const bool EIGHT_WIDE = cpu_has_avx2();

}  // namespace

void draw_double_textured_triangle(const DoubleTexVertex& v0, const DoubleTexVertex& v1, const DoubleTexVertex& v2,
                                   const uint32_t* environment_map, const uint32_t* texture_map,
                                   const RasterTarget& t) {
    if (EIGHT_WIDE) {
        draw_double_textured_triangle_eight_wide(v0, v1, v2, environment_map, texture_map, t);
    } else {
        draw_double_textured_triangle_four_wide(v0, v1, v2, environment_map, texture_map, t);
    }
}
