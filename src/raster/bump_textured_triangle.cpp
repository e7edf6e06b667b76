#include "raster/bump_textured_triangle.h"

#include "math/simd.h"

// Rounded slopes can carry a value a little past its end values, never by
// more than half a unit per step, so nothing here overflows.
LinearSpan<BumpTexturedRule::N> BumpTexturedRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    LinearSpan<N> span;
    store4(&span.slope[0], rounded_span_slopes4(_mm_sub_epi32(load4(&right[0]), load4(&left[0])), width));
    for (int a = 4; a < N; ++a) span.slope[a] = rounded_span_slope(right[a] - left[a], width);
    for (int a = 0; a < N; ++a) span.value[a] = left[a] + span.slope[a] * skipped;
    return span;
}

void BumpTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                 const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    // An unclipped single pixel has the left end's values and needs no slopes.
    if (count == 1 && s.skipped() == 0) {
        int32_t value[N];
        for (int a = 0; a < N; ++a) value[a] = left[a];
        plot_if_nearer(row, 0, value[0], [&] { return color(k, value); });
        return;
    }
    fill_span_scalar<BumpTexturedRule>(row, k, span(s, left, right), count);
}

void SharedBumpTexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                                       const SpanEnd& left, const SpanEnd& right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    const auto color_of = [&](__m128i v) {
        return modulate_bytes_packed(shared_bump_light(k.environment_map, k.bump_map, v),
                                     k.texture_map[bump_lookup_of(v).texel]);
    };
    // An unclipped single pixel has the left end's values and needs no
    // slopes, no loop and no hint for the rows below.
    if (count == 1 && s.skipped() == 0) {
        plot_if_nearer(row, 0, left.depth, [&] { return color_of(left.coords); });
        return;
    }
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    int32_t z = left.depth;
    const int32_t dz = rounded_span_slope(right.depth - left.depth, width);
    __m128i value = left.coords;
    const __m128i slope = rounded_span_slopes4(_mm_sub_epi32(right.coords, left.coords), width);
    // Unclipped, the first pixel has the left end's values: its lookups need
    // not wait for the divisions.
    if (skipped != 0) {
        z += dz * skipped;
        value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(skipped)));
    }
    // Texture rows are 2 KB apart, so a span's texels are a line or two of
    // one texel row, and where v grows down the screen the rows a few pixel
    // rows below move on to the next texel row: ask for its line at the
    // span's first texel now, while the lines of this row are in use. Where v
    // falls instead, the hint costs one instruction and a line not read.
    const uint32_t first_texel = bump_lookup_of(value).texel;
    _mm_prefetch(reinterpret_cast<const char*>(k.texture_map + ((first_texel + MAP_SIZE) & MAP_INDEX_MASK)),
                 _MM_HINT_T0);
    fill_bump_pixels(row, count, z, dz, value, slope, color_of);
}

namespace {

FixedVertex<7> walk_vertex(const BumpTexVertex& v) {
    return {v.pos,
            {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v),
             uint16_t(v.tex.u), uint16_t(v.tex.v)}};
}

FixedVertex<5> walk_vertex_shared(const BumpTexVertex& v) {
    return {v.pos, {v.depth, uint16_t(v.bump.u), uint16_t(v.bump.v), uint16_t(v.light.u), uint16_t(v.light.v)}};
}

bool same_coordinates(const BumpTexVertex& v) {
    return v.bump.u == v.tex.u && v.bump.v == v.tex.v;
}

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them and the records passed
// through memory cost as much as the pixels.
[[gnu::flatten]] void draw_shared(const BumpTexVertex& v0, const BumpTexVertex& v1, const BumpTexVertex& v2,
                                  const SharedBumpTexturedRule::Constants& k, const RasterTarget& t) {
    walk_triangle<SharedBumpTexturedRule>(walk_vertex_shared(v0), walk_vertex_shared(v1), walk_vertex_shared(v2), t, k);
}

}  // namespace

void draw_bump_textured_triangle(const BumpTexVertex& v0, const BumpTexVertex& v1, const BumpTexVertex& v2,
                                 const uint32_t* environment_map, const uint8_t* bump_map, const uint32_t* texture_map,
                                 const RasterTarget& t) {
    if (same_coordinates(v0) && same_coordinates(v1) && same_coordinates(v2)) {
        draw_shared(v0, v1, v2, {environment_map, bump_map, texture_map}, t);
        return;
    }
    walk_triangle<BumpTexturedRule>(walk_vertex(v0), walk_vertex(v1), walk_vertex(v2), t,
                                    {environment_map, bump_map, texture_map});
}
