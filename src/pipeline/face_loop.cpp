// The second half of a frame: every face in face order to the rasterizer of
// the current draw model, then the outline of the current profile segment.
#include <smmintrin.h>

#include <algorithm>
#include <cmath>

#include "maps/lights.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/face_loop.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "raster/raster.h"
#include "raster/simple_line.h"

int16_t round_screen_coordinate(float value) {
    const float r = std::nearbyint(value);  // halves to even in the default mode
    if (!(r >= -32768.0f && r <= 32767.0f)) {
        return -32768;  // far outside (or not a number)
    }
    return int16_t(r);
}

namespace {

// Rounds a map coordinate; values a unit normal cannot give (and NaN) are
// held within 16 bits so that converting them is defined.
int32_t round_map_coordinate(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -32768.0 && r <= 32767.0)) {
        return r > 0 ? 32767 : -32768;
    }
    return int32_t(r);
}

// The x and y of a normal as two doubles.
__m128d normal_xy(const Vec3& n) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&n.x))));
}

// round_map_coordinate(255 * s + 255) for both lanes of s, held within
// [low, high] (a subrange of the 16-bit one): the product and sum as the
// scalar code forms them, rounded in the default mode, then held by max and
// min. A lane that is not a number becomes low, because max returns its
// second operand when either is not a number, as round_map_coordinate
// sends it to -32768 and the map's clamp then to 0.
__m128i map_coordinates(__m128d s, double low, double high) {
    const __m128d radius = _mm_set1_pd(double(MAP_RADIUS));
    const __m128d r = _mm_round_pd(_mm_add_pd(_mm_mul_pd(radius, s), radius), _MM_FROUND_CUR_DIRECTION);
    return _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(r, _mm_set1_pd(low)), _mm_set1_pd(high)));
}

// normal_map_coord of n: lanes 0 and 1 are u and v.
__m128i normal_map_coords(const Vec3& n) {
    return map_coordinates(normal_xy(n), -32768.0, 32767.0);
}

MapCoord map_coord_of_lanes(__m128i m) {
    return {int16_t(_mm_cvtsi128_si32(m)), int16_t(_mm_extract_epi32(m, 1))};
}

}  // namespace

MapCoord normal_map_coord(const Vec3& n) {
    return {int16_t(round_map_coordinate(double(MAP_RADIUS) * n.x + MAP_RADIUS)),
            int16_t(round_map_coordinate(double(MAP_RADIUS) * n.y + MAP_RADIUS))};
}

// Unit normals give 0..510; anything else (a normal that is not of unit
// length) is brought to the map's edge rather than read outside it.
uint32_t map_texel_index(int32_t u, int32_t v) {
    return uint32_t(std::clamp(v, 0, 511) * 512 + std::clamp(u, 0, 511));
}

uint32_t map_texel(const uint32_t* map, int32_t u, int32_t v) {
    return map[map_texel_index(u, v)];
}

ChannelColor light_map_channels(const MapCoord& m) {
    const uint32_t t = map_texel(LightMap, m.u, m.v);
    return {uint16_t(t & 0xFF), uint16_t((t >> 8) & 0xFF), uint16_t((t >> 16) & 0xFF)};
}

namespace {

// The LightMap entry face_color reads: the texel at the average of the three
// normals, held within the map.
uint32_t face_color_texel(const Vec3& na, const Vec3& nb, const Vec3& nc) {
    const double sx = (double(na.x) + nb.x + nc.x) / 3.0;
    const double sy = (double(na.y) + nb.y + nc.y) / 3.0;
    return map_texel_index(round_map_coordinate(double(MAP_RADIUS) * sx + MAP_RADIUS),
                           round_map_coordinate(double(MAP_RADIUS) * sy + MAP_RADIUS));
}

}  // namespace

uint32_t face_color(const Vec3& na, const Vec3& nb, const Vec3& nc) {
    return LightMap[face_color_texel(na, nb, nc)] | 0xFF000000u;
}

namespace {

// Returns the pixels the outline covers, empty when none is drawn.
PixelRect draw_segment_outline() {
    const uint8_t object = FrameSettings.current_object;
    if (object < 3) {
        return {};
    }
    const int s = FrameSettings.segment_vertex_count;
    int first = 0, last = 0;  // inclusive
    if (object == 3) {
        first = FrameSettings.current_segment == 0 ? 0 : 576;
        last = first + 575;
    } else if (object == 4) {
        first = FrameSettings.current_segment == 0 ? 0 : s;
        last = first + s - 1;
    } else {
        first = FrameSettings.current_segment == 0 ? 0 : s;
        last = FrameSettings.current_segment == 0 ? s - 1 : s + 575;
    }
    // Only vertices that exist are read.
    last = std::min(last, int(Mesh.vertex_count) - 1);
    if (first > last) {
        return {};
    }
    float xmin = TransformedPosition[first].x, xmax = xmin;
    float ymin = TransformedPosition[first].y, ymax = ymin;
    for (int i = first + 1; i <= last; ++i) {
        xmin = std::min(xmin, TransformedPosition[i].x);
        xmax = std::max(xmax, TransformedPosition[i].x);
        ymin = std::min(ymin, TransformedPosition[i].y);
        ymax = std::max(ymax, TransformedPosition[i].y);
    }
    const float hx = ViewClampMax.x, hy = ViewClampMax.y;
    // A box wholly outside the view is not outlined; one partly outside is
    // clamped on both sides so the outline stays inside the ColorBuffer. A
    // view of fewer than four columns or rows has no room for an outline.
    if (hx < 1.0f || hy < 1.0f || !(xmax >= 1.0f && ymax >= 1.0f && xmin <= hx && ymin <= hy)) {
        return {};
    }
    xmin = std::clamp(xmin, 1.0f, hx);
    ymin = std::clamp(ymin, 1.0f, hy);
    xmax = std::clamp(xmax, 1.0f, hx);
    ymax = std::clamp(ymax, 1.0f, hy);
    LineTarget = {ColorBuffer, RenderWidth, RenderHeight, LINE_COLOR};
    const PixelRect box = {int32_t(std::nearbyint(xmin)), int32_t(std::nearbyint(ymin)),
                           int32_t(std::nearbyint(xmax)), int32_t(std::nearbyint(ymax))};
    draw_box_outline(box.x0, box.y0, box.x1, box.y1);
    return {box.x0, box.y0, box.x1 + 1, box.y1 + 1};  // the corners inclusive
}

PixelRect clamp_to_view(const PixelRect& r) {
    const int32_t w = RenderWidth, h = RenderHeight;
    return {std::clamp(r.x0, 0, w), std::clamp(r.y0, 0, h), std::clamp(r.x1, 0, w), std::clamp(r.y1, 0, h)};
}

// A bound of every pixel the face functions can write for faces whose
// rounded points lie in `points` (the face functions see nothing else).
// Nodes are the points themselves, lines run between two of them, and a
// triangle's rows run from its top vertex to the row above its bottom one.
// With truncated x slopes every row end lies between its vertices' x. A
// rounded x slope (X_SLOPE_ROUNDED) is the quotient rounded once to single
// precision (below 2^24, so by at most half a unit) and once to an integer
// (half a unit): at most 1/256 pixel per row, carried over at most the
// rows of the rectangle. Two more pixels cover the floor of the row ends.
PixelRect faces_bound(const PixelRect& points) {
    if (points.x0 >= points.x1 || points.y0 >= points.y1) {
        return {};
    }
    const int32_t pad = (points.y1 - points.y0) / 256 + 2;
    return clamp_to_view({points.x0 - pad, points.y0, points.x1 + pad, points.y1});
}

}  // namespace

ScreenVertex ScreenVertices[UINT16_MAX + 1];

// Lanes x, y, z (and the next record's first float, ignored) rounded as
// round_screen_coordinate does it: to nearest even in the default mode, and
// -32768 for anything outside the 16-bit range or not a number.
PixelRect round_screen_vertices(int count) {
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    const __m128i outside = _mm_set1_epi32(-32768);
    __m128i least = _mm_set1_epi16(INT16_MAX), most = _mm_set1_epi16(INT16_MIN);
    for (int i = 0; i < count; ++i) {
        // Reads 16 bytes from a 12-byte record: the array's slack covers the last one.
        const __m128 r = _mm_round_ps(_mm_loadu_ps(&TransformedPosition[i].x), _MM_FROUND_CUR_DIRECTION);
        const __m128 inside = _mm_and_ps(_mm_cmpge_ps(r, low), _mm_cmple_ps(r, high));
        const __m128i v = _mm_blendv_epi8(outside, _mm_cvtps_epi32(r), _mm_castps_si128(inside));
        const __m128i packed = _mm_packs_epi32(v, v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&ScreenVertices[i]), packed);
        least = _mm_min_epi16(least, packed);
        most = _mm_max_epi16(most, packed);
    }
    if (count <= 0) {
        return {};
    }
    // Lanes 0 and 1 are x and y.
    return {int16_t(_mm_extract_epi16(least, 0)), int16_t(_mm_extract_epi16(least, 1)),
            int16_t(_mm_extract_epi16(most, 0)) + 1, int16_t(_mm_extract_epi16(most, 1)) + 1};
}

MapCoord VertexMapCoord[UINT16_MAX + 1];
ChannelColor VertexLight[UINT16_MAX + 1];

// normal_map_coord of every vertex, both coordinates of one in a vector.
void prepare_map_coords(int vertex_count) {
    for (int i = 0; i < vertex_count; ++i) VertexMapCoord[i] = map_coord_of_lanes(normal_map_coords(RotatedNormal[i]));
}

// The map coordinates first, each texel's line asked for as soon as they
// are known, then the reads, as prepare_face_colors does.
void prepare_light_map_colors(int vertex_count) {
    for (int i = 0; i < vertex_count; ++i) {
        const MapCoord m = map_coord_of_lanes(normal_map_coords(RotatedNormal[i]));
        VertexMapCoord[i] = m;
        _mm_prefetch(reinterpret_cast<const char*>(LightMap + map_texel_index(m.u, m.v)), _MM_HINT_T0);
    }
    for (int i = 0; i < vertex_count; ++i) VertexLight[i] = light_map_channels(VertexMapCoord[i]);
}

uint32_t FaceColor[UINT16_MAX + 1];

// Two passes: the texel of every face first, with its line asked for, then
// the reads. A read is mostly a cache miss; with a face's arithmetic between
// two reads only a few are under way at once, as prefetches many are.
void prepare_face_colors(int vertex_count) {
    const auto drawn = [vertex_count](const Face& face) {
        return face.a < vertex_count && face.b < vertex_count && face.c < vertex_count;
    };
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (!drawn(face)) continue;
        // face_color_texel with x and y in one vector: the sums and the
        // quotient as there, the coordinates held within the map at once.
        const __m128d sum = _mm_add_pd(_mm_add_pd(normal_xy(RotatedNormal[face.a]), normal_xy(RotatedNormal[face.b])),
                                       normal_xy(RotatedNormal[face.c]));
        const __m128i m = map_coordinates(_mm_div_pd(sum, _mm_set1_pd(3.0)), 0.0, 511.0);
        FaceColor[f] = uint32_t(_mm_extract_epi32(m, 1) * 512 + _mm_cvtsi128_si32(m));
        _mm_prefetch(reinterpret_cast<const char*>(LightMap + FaceColor[f]), _MM_HINT_T0);
    }
    for (int f = 0; f < Mesh.face_count; ++f) {
        if (drawn(FaceIndices[f])) FaceColor[f] = LightMap[FaceColor[f]] | 0xFF000000u;
    }
}

void draw_faces() {
    const RasterTarget target = {ColorBuffer, DepthBuffer, ShadowBuffer, RenderWidth, RenderHeight};
    const uint8_t model = FrameSettings.draw_model;
    // A technique not built yet draws no faces; the frame is still cleared,
    // transformed and outlined.
    const FaceLoop draw_each = model < DRAW_MODEL_COUNT ? DrawModels[model].draw_faces : nullptr;
    const int vertex_count = Mesh.vertex_count;
    if (draw_each) {
        mark_frame_written(faces_bound(round_screen_vertices(vertex_count)));
        if (DrawModels[model].prepare_vertices) DrawModels[model].prepare_vertices(vertex_count);
        draw_each(target, vertex_count);
    }
    mark_frame_written(draw_segment_outline());
}
