// A small render target for the rasterizer tests: color, depth and shadow
// buffers of width x height with guard bands before and after each, so any
// write outside the buffers shows up as a changed guard.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/raster.h"

struct Canvas {
    static constexpr int32_t GUARD = 256;  // entries before and after each buffer
    static constexpr uint32_t COLOR_GUARD = 0xDEADBEEFu;
    static constexpr int32_t DEPTH_GUARD = 0x5A5A5A5A;
    static constexpr uint8_t SHADOW_GUARD = 0xA5;

    int32_t width, height;
    std::vector<uint32_t> color;
    std::vector<int32_t> depth;
    std::vector<uint8_t> shadow;

    Canvas(int32_t w, int32_t h, uint32_t background, int32_t depth_clear)
        : width(w),
          height(h),
          color(size_t(w) * h + 2 * GUARD, COLOR_GUARD),
          depth(size_t(w) * h + 2 * GUARD, DEPTH_GUARD),
          shadow(size_t(w) * h + 2 * GUARD, SHADOW_GUARD) {
        std::fill(color.begin() + GUARD, color.end() - GUARD, background);
        std::fill(depth.begin() + GUARD, depth.end() - GUARD, depth_clear);
        std::fill(shadow.begin() + GUARD, shadow.end() - GUARD, uint8_t{0});
    }

    static Canvas fixed(int32_t w, int32_t h, uint32_t background = 0) { return {w, h, background, DEPTH_CLEAR_FIXED}; }
    static Canvas floating(int32_t w, int32_t h, uint32_t background = 0) {
        return {w, h, background, std::bit_cast<int32_t>(DEPTH_CLEAR_FLOAT)};
    }

    RasterTarget target() { return {color.data() + GUARD, depth.data() + GUARD, shadow.data() + GUARD, width, height}; }

    uint32_t& pixel(int32_t x, int32_t y) { return color[GUARD + size_t(y) * width + x]; }
    int32_t& depth_at(int32_t x, int32_t y) { return depth[GUARD + size_t(y) * width + x]; }
    float float_depth_at(int32_t x, int32_t y) { return std::bit_cast<float>(depth_at(x, y)); }
    uint8_t& mark(int32_t x, int32_t y) { return shadow[GUARD + size_t(y) * width + x]; }

    bool guards_intact() const {
        const size_t n = color.size();
        for (size_t i = 0; i < size_t(GUARD); ++i) {
            for (size_t j : {i, n - 1 - i}) {
                if (color[j] != COLOR_GUARD || depth[j] != DEPTH_GUARD || shadow[j] != SHADOW_GUARD) return false;
            }
        }
        return true;
    }
};

// A vertex coordinate for random triangles around a small view: one time in
// six at either end of the 16-bit range or anywhere in it, otherwise in
// -80..130.
inline int16_t random_vertex_coordinate(std::mt19937& rng) {
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
            return -32768;
        case 1:
            return 32767;
        case 2:
            return int16_t(std::uniform_int_distribution<int>(-32768, 32767)(rng));
        default:
            return int16_t(std::uniform_int_distribution<int>(-80, 130)(rng));
    }
}
