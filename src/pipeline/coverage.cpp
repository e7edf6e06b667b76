#include "pipeline/coverage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mesh/mesh.h"
#include "pipeline/face_loop.h"

#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "raster/raster.h"

size_t covered_pixels() {
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    const uint8_t model = FrameSettings.draw_model < DRAW_MODEL_COUNT ? FrameSettings.draw_model : 0;
    const bool float_depth = DrawModels[model].depth_clear == DepthClear::float_;
    const bool blur = FrameSettings.motion_blur == 0;
    int32_t clear = DEPTH_CLEAR_FIXED;
    if (float_depth) std::memcpy(&clear, &DEPTH_CLEAR_FLOAT, sizeof clear);
    size_t covered = 0;
    for (size_t i = 0; i < pixels; ++i) covered += DepthBuffer[i] != clear || (!blur && ColorBuffer[i] != 0);
    return covered;
}

// From the rounded screen points the last frame's face loop formed, with the
// walk's own rejections: wholly left of, above or right of the view, a top
// vertex below it, or all three vertices on one row.
size_t scan_rows() {
    const int32_t width = RenderWidth, height = RenderHeight;
    size_t rows = 0;
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (face.a >= Mesh.vertex_count || face.b >= Mesh.vertex_count || face.c >= Mesh.vertex_count) continue;
        const ScreenPoint a = ScreenVertices[face.a].p, b = ScreenVertices[face.b].p, c = ScreenVertices[face.c].p;
        const int32_t top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
        if (std::max({a.x, b.x, c.x}) < 0 || bottom < 0 || std::min({a.x, b.x, c.x}) >= width || top >= height ||
            top == bottom) {
            continue;
        }
        rows += size_t(std::min(bottom, height) - std::max(top, 0));
    }
    return rows;
}

double mpix_per_second(size_t covered, double frame_ms) {
    return frame_ms > 0 ? double(covered) / (frame_ms * 1000.0) : 0.0;
}
