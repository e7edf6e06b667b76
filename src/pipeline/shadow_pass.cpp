#include "pipeline/shadow_pass.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "maps/lights.h"
#include "maps/textures.h"
#include "math/simd.h"
#include "mesh/mesh.h"
#include "pipeline/view.h"
#include "raster/shadow_spans.h"

namespace {

inline __m128 lanes_of(const Vec3& v) {
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

// Every lane holds (a0 + a1) + (a2 + a3), each addition rounded: the order
// in which the kernels form a sum of squares.
inline __m128 pairwise_sum(__m128 a) {
    const __m128 pairs = _mm_add_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2)));
}

// v scaled by 1 / sqrt of its sum of squares, as reciprocal_length does it;
// a zero, tiny or non-finite sum gives the zero vector.
inline __m128 normalized(__m128 v) {
    const __m128 sum = pairwise_sum(_mm_mul_ps(v, v));
    const __m128 usable = _mm_and_ps(_mm_cmpge_ps(sum, _mm_set1_ps(FLT_MIN)), _mm_cmple_ps(sum, _mm_set1_ps(FLT_MAX)));
    const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(sum));
    return _mm_and_ps(_mm_mul_ps(v, r), usable);
}

// Rounding then adding a centre below 2^15 and saturating to 16 bits gives
// the same as first holding the value within +-2^16: beyond that the sum
// saturates either way. Holding it first keeps the conversion defined, and a
// not-a-number lane becomes -2^16 and so -32768.
constexpr float SHADOW_COORDINATE_LIMIT = 65536.0f;

// The shadow point of every vertex in this frame.
ScreenPoint ShadowPoints[UINT16_MAX + 1];

// Two triangles over the whole view, corners (1, 1), (W, 1), (1, H), (W, H):
// u runs from 1 at the top to 511 at the bottom and v from 1 at the left to
// 511 at the right, so the texture's rows run down the screen. Row 0 and
// column 0 keep what the clear or the blur left there.
void draw_floor(const RasterTarget& t) {
    const int16_t w = static_cast<int16_t>(t.width), h = static_cast<int16_t>(t.height);
    const ScreenPoint top_left = {1, 1}, top_right = {w, 1}, bottom_left = {1, h}, bottom_right = {w, h};
    const TexelCoord uv_top_left = {1, 1}, uv_top_right = {1, 511}, uv_bottom_left = {511, 1},
                     uv_bottom_right = {511, 511};
    draw_textured_triangle(top_left, FLOOR_DEPTH, uv_top_left, top_right, FLOOR_DEPTH, uv_top_right, bottom_left,
                           FLOOR_DEPTH, uv_bottom_left, TextureMap, t);
    draw_textured_triangle(top_right, FLOOR_DEPTH, uv_top_right, bottom_right, FLOOR_DEPTH, uv_bottom_right,
                           bottom_left, FLOOR_DEPTH, uv_bottom_left, TextureMap, t);
}

}  // namespace

ScreenPoint shadow_point(const Vec3& p, const Vec4& light, const Vec4& plane, IntPoint centre) {
    const __m128 position = lanes_of(p);
    const __m128 d = normalized(_mm_sub_ps(position, _mm_setr_ps(light.x, light.y, light.z, 0.0f)));
    alignas(16) float direction[4];
    _mm_store_ps(direction, d);
    const Mat4 s = shadow_matrix(plane, {direction[0], direction[1], direction[2]});
    Vec3 shadow;
    transform_points_affine(&p, s, &shadow, 1);
    // _mm_max_ps returns its second operand when the first is not a number.
    __m128 v = _mm_max_ps(lanes_of(shadow), _mm_set1_ps(-SHADOW_COORDINATE_LIMIT));
    v = _mm_min_ps(v, _mm_set1_ps(SHADOW_COORDINATE_LIMIT));
    const __m128i rounded = _mm_add_epi32(_mm_cvtps_epi32(v), _mm_setr_epi32(centre.x, centre.y, 0, 0));
    const __m128i packed = _mm_packs_epi32(rounded, rounded);
    const uint32_t xy = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    return {static_cast<int16_t>(xy & 0xFFFFu), static_cast<int16_t>(xy >> 16)};
}

void shadow_pass() {
    const int32_t w = RenderWidth, h = RenderHeight;
    const RasterTarget target = {ColorBuffer, DepthBuffer, ShadowBuffer, w, h};
    draw_floor(target);

    std::memset(ShadowBuffer, 0, size_t(w) * size_t(h));

    // The shadow point depends on the vertex alone, so each vertex's is
    // formed once (its own matrix from its own direction) and shared by the
    // faces around it. Rows from the highest to the lowest shadow point hold
    // every pixel a shadow triangle can reach.
    const Vec4 light = SpotLightPosition, plane = ShadowPlane;
    const IntPoint centre = ScreenCenter;
    const int vertex_count = Mesh.vertex_count;
    int32_t top = h, bottom = 0;
    for (int i = 0; i < vertex_count; ++i) {
        ShadowPoints[i] = shadow_point(TransformedPosition[i], light, plane, centre);
        top = std::min(top, int32_t{ShadowPoints[i].y});
        bottom = std::max(bottom, int32_t{ShadowPoints[i].y});
    }
    // The triangles mark the shadowed pixels, then each is darkened once:
    // the colors and marks of darkening triangle by triangle (see
    // shadow_spans.h).
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (face.a >= vertex_count || face.b >= vertex_count || face.c >= vertex_count) continue;
        mark_shadow_triangle(ShadowPoints[face.a], ShadowPoints[face.b], ShadowPoints[face.c], target);
    }
    darken_marked_pixels(SHADOW_COLOR, top, bottom, target);
}

ChannelColor spot_light_color(const Vec3& position, const Vec3& normal) {
    const Vec4& s = SpotLightPosition;
    Vec3 l = {s.x - position.x, s.y - position.y, s.z - position.z};
    vec3_normalize(l);
    const float t = vec3_dot(normal, l);
    const float d = t > 0.0f ? t : 0.0f;  // also for a NaN cosine
    float e = d;
    for (int i = 1; i < SPOT_EXPONENT; i *= 2) e *= e;
    // Channel lanes blue, green, red: the output blue takes the light's red
    // components, the output green its blue ones and the output red its
    // green ones.
    const Light& light = Lights[0];
    auto lanes = [](const uint16_t* c) {
        return _mm_setr_ps(float(c[CHANNEL_RED]), float(c[CHANNEL_BLUE]), float(c[CHANNEL_GREEN]), 0.0f);
    };
    const __m128 specular = lanes(light.specular), diffuse = lanes(light.diffuse), ambient = lanes(light.ambient);
    __m128 value =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e), specular), diffuse), _mm_mul_ps(ambient, _mm_set1_ps(d)));
    value = _mm_min_ps(value, _mm_set1_ps(255.0f));
    alignas(16) int32_t channel[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(channel), _mm_cvtps_epi32(value));
    return {uint16_t(channel[0]), uint16_t(channel[1]), uint16_t(channel[2])};
}
