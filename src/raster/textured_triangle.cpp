#include "raster/textured_triangle.h"

LinearSpan<TexturedRule::N> TexturedRule::span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const int32_t dz = (right.depth - left.depth) / width;
    const int32_t du = (right.u - left.u) / width;
    const int32_t dv = (right.v - left.v) / width;
    // Exact: every product is smaller in magnitude than its difference.
    return {{left.depth + dz * skipped, left.u + du * skipped, left.v + dv * skipped}, {dz, du, dv}};
}

void TexturedRule::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                             const SpanEnd& left, const SpanEnd& right) {
    TexturedLanes::fill_span(t, k, y, s, _mm_setr_epi32(left.depth, left.u, left.v, 0),
                             _mm_setr_epi32(right.depth, right.u, right.v, 0));
}

namespace {

// Pixel i of a span whose values there are (depth, u, v) in lanes 0..2. u
// and v come out together as one 64-bit half, one transfer instead of two.
inline void plot_texel(const SpanRow& row, const uint32_t* map, ptrdiff_t i, __m128i value) {
    plot_if_nearer(row, i, _mm_cvtsi128_si32(value), [&] {
        const uint64_t uv = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(value, 4)));
        return map[wrapped_map_index(static_cast<uint32_t>(uv), static_cast<uint32_t>(uv >> 32))];
    });
}

}  // namespace

// A third of the spans of a finely divided mesh are under four pixels and
// never reach a group, a seventh are a single pixel: those skip the set-up of
// the lanes, and an unclipped single pixel needs no slopes at all, since
// pixel 0 has the left end's values.
void TexturedLanes::fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                              SpanEnd right) {
    const SpanRow row = span_row(t, y, s.begin);
    const int32_t count = s.end - s.begin;
    if (count == 1 && s.skipped() == 0) {
        plot_texel(row, k.map, 0, left);
        return;
    }
    // The ends lie between the vertices' values, so every difference is
    // below 2^24 in magnitude; the products with skipped < width are exact.
    const __m128i slope = truncated_span_slopes4(_mm_sub_epi32(right, left), s.width());
    __m128i value = _mm_add_epi32(left, _mm_mullo_epi32(slope, _mm_set1_epi32(s.skipped())));
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    // Groups of four, the last one with its lanes past the span's end
    // switched off (read and written back unchanged; their texel indices
    // are wrapped into the map like all others): a span of two or three
    // pixels, or the remainder of a longer one, is one group instead of a
    // loop of single pixels whose depth tests and exit are mispredicted.
    // Where the last group would reach past the buffers, the pixels go as
    // below.
    if (((count + 3) & ~3) <= row.room) {
        __m128i group[TexturedRule::N] = {
            _mm_add_epi32(_mm_shuffle_epi32(value, 0x00), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x00), lane)),
            _mm_add_epi32(_mm_shuffle_epi32(value, 0x55), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x55), lane)),
            _mm_add_epi32(_mm_shuffle_epi32(value, 0xAA), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0xAA), lane))};
        int32_t i = 0;
        if (count > 4) {
            const __m128i step[TexturedRule::N] = {_mm_slli_epi32(_mm_shuffle_epi32(slope, 0x00), 2),
                                                   _mm_slli_epi32(_mm_shuffle_epi32(slope, 0x55), 2),
                                                   _mm_slli_epi32(_mm_shuffle_epi32(slope, 0xAA), 2)};
            for (; count - i > 4; i += 4) {
                const DepthGroup g = depth_test4(row, i, group[0]);
                if (g.bits != 0) store4_passing(row, i, g, group[0], TexturedRule::colors4(k, group));
                for (int a = 0; a < TexturedRule::N; ++a) group[a] = _mm_add_epi32(group[a], step[a]);
            }
        }
        DepthGroup g = depth_test4(row, i, group[0]);
        g.pass = _mm_and_si128(g.pass, _mm_cmpgt_epi32(_mm_set1_epi32(count - i), lane));
        if (!_mm_testz_si128(g.pass, g.pass)) store4_passing(row, i, g, group[0], TexturedRule::colors4(k, group));
        return;
    }
    int32_t i = 0;
    if (count >= 4) {
        // Lane k of a group starting at pixel i is value + (i + k) * slope.
        __m128i group[TexturedRule::N], step[TexturedRule::N];
        group[0] = _mm_add_epi32(_mm_shuffle_epi32(value, 0x00), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x00), lane));
        group[1] = _mm_add_epi32(_mm_shuffle_epi32(value, 0x55), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0x55), lane));
        group[2] = _mm_add_epi32(_mm_shuffle_epi32(value, 0xAA), _mm_mullo_epi32(_mm_shuffle_epi32(slope, 0xAA), lane));
        step[0] = _mm_slli_epi32(_mm_shuffle_epi32(slope, 0x00), 2);
        step[1] = _mm_slli_epi32(_mm_shuffle_epi32(slope, 0x55), 2);
        step[2] = _mm_slli_epi32(_mm_shuffle_epi32(slope, 0xAA), 2);
        for (; count - i >= 4; i += 4) {
            const DepthGroup g = depth_test4(row, i, group[0]);
            if (g.bits != 0) store4_passing(row, i, g, group[0], TexturedRule::colors4(k, group));
            for (int a = 0; a < TexturedRule::N; ++a) group[a] = _mm_add_epi32(group[a], step[a]);
        }
        value = _mm_add_epi32(value, _mm_mullo_epi32(slope, _mm_set1_epi32(i)));
    }
    // The count mod 4 remaining pixels, or a short span, one at a time.
    for (; i < count; ++i) {
        plot_texel(row, k.map, i, value);
        value = _mm_add_epi32(value, slope);
    }
}

namespace {

bool inside_map(TexelCoord c) {
    return c.u >= 0 && c.u < MAP_SIZE && c.v >= 0 && c.v < MAP_SIZE;
}

}  // namespace

// The walk, the span set-up and the span fill compiled as one function: with
// spans of a few pixels the calls between them cost as much as the pixels.
[[gnu::flatten]] void draw_textured_triangle(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1,
                                             TexelCoord uv1, ScreenPoint p2, int16_t z2, TexelCoord uv2,
                                             const uint32_t* map, const RasterTarget& t) {
    if (!inside_map(uv0) || !inside_map(uv1) || !inside_map(uv2)) return;
    walk_triangle<TexturedLanes>({p0, {z0, uv0.u, uv0.v}}, {p1, {z1, uv1.u, uv1.v}}, {p2, {z2, uv2.u, uv2.v}}, t,
                                 {map});
}
