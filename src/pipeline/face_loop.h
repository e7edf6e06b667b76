// Per-vertex and per-face values of the face loop.
#pragma once

#include <cstdint>

#include "math/kernels.h"

// Map coordinates of a unit normal: 255 * n + 255, so 0..510.
constexpr int32_t MAP_RADIUS = 255;

struct MapCoord {
    int16_t u, v;
};

// Rounded to the nearest integer, halves to even; a value outside the
// signed 16-bit range, or not a number, becomes -32768.
int16_t round_screen_coordinate(float value);
// LightMap / EnvironmentMap coordinates of a rotated normal.
MapCoord normal_map_coord(const Vec3& n);
// The LightMap texel of the average of three normals, alpha 255.
uint32_t face_colour(const Vec3& na, const Vec3& nb, const Vec3& nc);
