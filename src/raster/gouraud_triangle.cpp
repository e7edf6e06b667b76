#include "raster/gouraud_triangle.h"

#include <algorithm>
#include <cstddef>

#include "math/simd.h"

namespace {

// The left clip rounds a channel's start down to a whole number while its
// slope keeps its fraction, so a falling channel can end up to 254/256 below
// the value it falls towards: a channel running down to 0 can reach -1 after
// the shift. Limiting every channel to 0..255 keeps such a pixel black in that
// channel instead of spilling ones into its neighbours and its alpha byte.
inline uint32_t channel_byte(int32_t value) {
    return static_cast<uint32_t>(std::clamp(value >> 8, 0, 255));
}

inline __m128i channel_bytes(__m128i value) {
    return _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(value, 8), _mm_setzero_si128()), _mm_set1_epi32(255));
}

struct GouraudPixels {
    struct State {
        uint32_t* color;  // the row, indexed by x
        int32_t* depth;
        __m128i z, blue, green, red;                      // pixels x .. x + 3
        __m128i z_step, blue_step, green_step, red_step;  // four slopes each
    };

    static void group(State& s, int32_t x) {
        const __m128i stored = load4(s.depth + x);
        const __m128i pass = _mm_cmpgt_epi32(stored, s.z);
        if (lane_bits(pass) != 0) {
            const __m128i color =
                _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                          _mm_slli_epi32(channel_bytes(s.red), 16)),
                             _mm_or_si128(_mm_slli_epi32(channel_bytes(s.green), 8), channel_bytes(s.blue)));
            store4_where(s.depth + x, stored, s.z, pass);
            store4_where(s.color + x, load4(s.color + x), color, pass);
        }
        s.z = _mm_add_epi32(s.z, s.z_step);
        s.blue = _mm_add_epi32(s.blue, s.blue_step);
        s.green = _mm_add_epi32(s.green, s.green_step);
        s.red = _mm_add_epi32(s.red, s.red_step);
    }

    static void single(const State& s, int32_t x, int lane) {
        const int32_t z = lane_of(s.z, lane);
        if (z < s.depth[x]) {
            s.depth[x] = z;
            s.color[x] = 0xFF000000u | channel_byte(lane_of(s.red, lane)) << 16 |
                         channel_byte(lane_of(s.green, lane)) << 8 | channel_byte(lane_of(s.blue, lane));
        }
    }
};

}  // namespace

void GouraudRule::fill_span(const RasterTarget& t, const Constants&, int32_t y, const SpanExtent& s,
                            const SpanEnd& left, const SpanEnd& right) {
    const int32_t width = s.width();
    const int32_t skipped = s.skipped();
    const int32_t dz = (right.depth - left.depth) / width;
    const int32_t db = (right.blue - left.blue) * 256 / width;
    const int32_t dg = (right.green - left.green) * 256 / width;
    const int32_t dr = (right.red - left.red) * 256 / width;
    // Every product below is smaller in magnitude than the difference it was
    // divided from, since skipped < width.
    const int32_t z = left.depth + dz * skipped;
    const int32_t blue = (left.blue + ((db * skipped) >> 8)) * 256;
    const int32_t green = (left.green + ((dg * skipped) >> 8)) * 256;
    const int32_t red = (left.red + ((dr * skipped) >> 8)) * 256;

    const ptrdiff_t row = ptrdiff_t{y} * t.width;
    GouraudPixels::State state{t.color + row,          t.depth + row,          lanes_from(z, dz),
                               lanes_from(blue, db),   lanes_from(green, dg),  lanes_from(red, dr),
                               _mm_set1_epi32(dz * 4), _mm_set1_epi32(db * 4), _mm_set1_epi32(dg * 4),
                               _mm_set1_epi32(dr * 4)};
    fill_span_in_groups<GouraudPixels>(state, s.begin, s.end);
}

void draw_gouraud_triangle(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1, ChannelColor c1,
                           ScreenPoint p2, int16_t z2, ChannelColor c2, const RasterTarget& t) {
    walk_triangle<GouraudRule>({p0, {z0, c0.blue, c0.green, c0.red}}, {p1, {z1, c1.blue, c1.green, c1.red}},
                               {p2, {z2, c2.blue, c2.green, c2.red}}, t, {});
}
