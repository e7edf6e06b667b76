#include "pipeline/coverage.h"

#include <cstdint>
#include <cstring>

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

double mpix_per_second(size_t covered, double frame_ms) {
    return frame_ms > 0 ? double(covered) / (frame_ms * 1000.0) : 0.0;
}
