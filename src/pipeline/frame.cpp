#include "pipeline/frame.h"

#include "pipeline/draw_models.h"
#include "pipeline/face_loop.h"
#include "pipeline/shadow_pass.h"

#include <emmintrin.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "mesh/mesh.h"
#include "pipeline/view.h"
#include "raster/raster.h"

int32_t AngleX = 0, AngleY = 0, AngleZ = 0;
Mat3 FrameMatrix = {};
Mat3 FrameRotation = {};
FrameSettingsRecord FrameSettings = {MODEL_SHADOW, 1, 0, 0, 0};
uint16_t DragVertex = 0;
uint16_t DragFace[3] = {0, 0, 0};
uint16_t DragEdge[2] = {0, 0};
ViewPoint DragStart = {0, 0};
ViewPoint DragCurrent = {0, 0};

void motion_blur(int passes) {
    // The blurred image is not the clear color.
    invalidate_frame_clear();
    const size_t w = RenderWidth;
    const size_t total = w * RenderHeight;
    uint32_t* p = ColorBuffer;
    for (int pass = 0; pass < passes; ++pass) {
        if (w < 4) {
            // The left neighbour of the first group would lie before the
            // buffer; a view this narrow simply fades to black.
            std::fill_n(p, total, 0u);
            continue;
        }
        std::fill_n(p, std::min(w, total), 0u);
        // Groups of four in increasing order, in place: the row above and the
        // group to the left already hold this pass's values, the row below
        // and the group to the right still hold the old ones.
        const size_t n = RenderHeight > 4 ? (w * (RenderHeight - 4)) & ~size_t(3) : 0;
        const __m128i one = _mm_set1_epi8(1);
        for (size_t i = w; i < w + n; i += 4) {
            const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + w));
            const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - w));
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 4));
            const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4));
            const __m128i a = _mm_avg_epu8(below, above);
            const __m128i b = _mm_avg_epu8(left, right);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_subs_epu8(_mm_avg_epu8(a, b), one));
        }
        const size_t tail = w + n;
        if (tail < total) {
            std::fill_n(p + tail, std::min(w, total - tail), 0u);
        }
    }
}

bool drag_in_progress() {
    return DragVertex != 0 || DragFace[0] != 0 || DragFace[1] != 0 || DragEdge[0] != 0 || DragEdge[1] != 0;
}

void clear_drag_state() {
    DragVertex = 0;
    DragFace[0] = DragFace[1] = DragFace[2] = 0;
    DragEdge[0] = DragEdge[1] = 0;
    DragStart = DragCurrent = {0, 0};
}

namespace {

void displace(Vec3* positions, uint16_t vertex, float dx, float dy) {
    if (vertex < Mesh.vertex_count) {
        positions[vertex].x += dx;
        positions[vertex].y += dy;
    }
}

void show_drag(Vec3* positions) {
    if (!drag_in_progress()) {
        return;
    }
    const float dx = float(int(DragCurrent.x) - int(DragStart.x));
    const float dy = float(int(DragCurrent.y) - int(DragStart.y));
    if (DragVertex != 0) {
        displace(positions, uint16_t(DragVertex - 1), dx, dy);
    } else if (DragFace[0] != 0 || DragFace[1] != 0) {
        displace(positions, DragFace[0], dx, dy);
        displace(positions, DragFace[1], dx, dy);
        displace(positions, DragFace[2], dx, dy);
    } else {
        displace(positions, uint16_t(DragEdge[0] - 1), dx, dy);
        displace(positions, DragEdge[1], dx, dy);
    }
}

void add_screen_center(Vec3* positions, int n) {
    const float cx = float(ScreenCenter.x), cy = float(ScreenCenter.y);
    for (int i = 0; i < n; ++i) {
        positions[i].x += cx;
        positions[i].y += cy;
    }
}

}  // namespace

namespace {

// Color and depth in one pass, 64 bytes of each in turn: each burst of four
// stores covers a whole cache line's worth of one buffer, which the processor
// can write without first reading what it replaces (measured at the speed of
// a non-temporal fill, where a fill of each buffer on its own runs at about
// 1.4 times that), while the lines stay in the cache for the frame.
//
// The bursts start at a cache line of the color buffer; the depth buffer,
// allocated the same way and of the same size, usually has its lines at the
// same pixels. A start in the middle of a line (where the allocator's header
// puts the buffers, and where most rows of a rectangle begin) spreads every
// burst over two lines: measured, the rectangles' clears took 6 to 17 %
// longer that way, the whole clear no longer.
void fill_color_and_depth(uint32_t* color, int32_t* depth, size_t pixels, int32_t depth_value) {
    const __m128i c = _mm_setzero_si128(), z = _mm_set1_epi32(depth_value);
    const size_t head = std::min(pixels, ((64 - (reinterpret_cast<uintptr_t>(color) & 63)) & 63) / 4);
    std::fill(color, color + head, 0u);
    std::fill(depth, depth + head, depth_value);
    size_t i = head;
    for (; i + 16 <= pixels; i += 16) {
        for (size_t k = 0; k < 16; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(color + i + k), c);
        for (size_t k = 0; k < 16; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i + k), z);
    }
    std::fill(color + i, color + pixels, 0u);
    std::fill(depth + i, depth + pixels, depth_value);
}

// A rectangle wider than 3/5 of the view is cleared as whole rows: pieces of
// rows cost more per byte than one run. Measured in the frame, pieces of 0.65
// of each row took longer than the whole rows, pieces of 0.4 about 0.65 of
// their time.
constexpr size_t WHOLE_ROWS_NUMERATOR = 3;
constexpr size_t WHOLE_ROWS_DENOMINATOR = 5;

}  // namespace

FrameClearRecord FrameClear = {};

void invalidate_frame_clear() {
    FrameClear.valid = false;
}

void mark_frame_written(const PixelRect& r) {
    PixelRect& w = FrameClear.written;
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    if (w.x0 >= w.x1 || w.y0 >= w.y1) {
        w = r;
        return;
    }
    w = {std::min(w.x0, r.x0), std::min(w.y0, r.y0), std::max(w.x1, r.x1), std::max(w.y1, r.y1)};
}

void clear_frame_buffers() {
    const size_t width = RenderWidth;
    const size_t pixels = width * RenderHeight;
    const uint8_t model = FrameSettings.draw_model;
    const int32_t depth_value = model < DRAW_MODEL_COUNT && DrawModels[model].depth_clear == DepthClear::float_
                                    ? std::bit_cast<int32_t>(DEPTH_CLEAR_FLOAT)
                                    : DEPTH_CLEAR_FIXED;
    if (FrameSettings.motion_blur == 1) {
        const FrameClearRecord& last = FrameClear;
        if (last.valid && last.color == ColorBuffer && last.depth == DepthBuffer && last.width == RenderWidth &&
            last.height == RenderHeight && last.depth_value == depth_value) {
            // Everything outside the rectangle already holds the clear values.
            const PixelRect r = last.written;
            const size_t columns = r.x1 > r.x0 ? size_t(r.x1 - r.x0) : 0;
            if (columns * WHOLE_ROWS_DENOMINATOR > width * WHOLE_ROWS_NUMERATOR) {
                // Its rows whole, in one run.
                const size_t at = size_t(r.y0) * width;
                fill_color_and_depth(ColorBuffer + at, DepthBuffer + at, size_t(r.y1 - r.y0) * width, depth_value);
            } else {
                for (int32_t y = r.y0; columns > 0 && y < r.y1; ++y) {
                    const size_t at = size_t(y) * width + size_t(r.x0);
                    fill_color_and_depth(ColorBuffer + at, DepthBuffer + at, columns, depth_value);
                }
            }
        } else {
            fill_color_and_depth(ColorBuffer, DepthBuffer, pixels, depth_value);
        }
        FrameClear = {true, ColorBuffer, DepthBuffer, RenderWidth, RenderHeight, depth_value, {}};
    } else {
        motion_blur(1);
        std::fill_n(DepthBuffer, pixels, depth_value);
    }
}

void render_frame() {
    clear_frame_buffers();
    const uint8_t model = FrameSettings.draw_model;

    // The step times the counter is not rounded before the sine and cosine.
    using L = long double;
    const L az = L(ANGLE_STEP) * AngleZ, ay = L(ANGLE_STEP) * AngleY, ax = L(ANGLE_STEP) * AngleX;
    FrameMatrix = mat3_rotation(float(std::sin(ax)), float(std::cos(ax)), float(std::sin(ay)), float(std::cos(ay)),
                                float(std::sin(az)), float(std::cos(az)));
    FrameRotation = FrameMatrix;

    const int n = Mesh.vertex_count;
    if (n > 0) {
        transform_points(VertexNormal, FrameMatrix, RotatedNormal, n);
    }
    mat3_scale(FrameMatrix, ViewScale);
    if (n > 0) {
        transform_points(VertexPosition, FrameMatrix, TransformedPosition, n);
    }

    // Floor and shadows see the positions still relative to the centre, and
    // without the drag display.
    if (model == MODEL_SHADOW) {
        shadow_pass();
        // The floor covers the view.
        mark_frame_written({0, 0, int32_t(RenderWidth), int32_t(RenderHeight)});
    }

    show_drag(TransformedPosition);
    add_screen_center(TransformedPosition, n);

    draw_faces();
}

void transform_at_scale(float scale, Vec3* out) {
    const int n = Mesh.vertex_count;
    Mat3 matrix = FrameRotation;
    mat3_scale(matrix, scale);
    if (n > 0) {
        transform_points(VertexPosition, matrix, out, n);
    }
    show_drag(out);
    add_screen_center(out, n);
}
