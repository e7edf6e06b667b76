// The three colored lights and the two maps precomputed from them: the
// LightMap (lit color by a normal's x and y) and the EnvironmentMap (the
// lights as soft round spots). Rasterizers only look these maps up.
#pragma once

#include <cstdint>

#include "maps/map_size.h"
#include "math/kernels.h"

// Color channels are indexed blue, green, red, fourth; only the first three
// enter the color formula, the fourth is carried along.
enum : int { CHANNEL_BLUE = 0, CHANNEL_GREEN = 1, CHANNEL_RED = 2 };

struct Light {
    Vec3 direction;        // normalised in place by normalize_lights
    uint16_t diffuse[4];   // weight of the linear term
    uint16_t ambient[4];   // constant term
    uint16_t specular[4];  // the color at t = 1, and weight of the power term
    uint16_t shininess;    // 255 selects t^64, anything else t^8
};

constexpr int LIGHT_COUNT = 3;
constexpr uint16_t SHININESS_SHARP = 255;

extern Light Lights[LIGHT_COUNT];

// Position of draw model 14's point light in centre-relative view space.
extern Vec4 SpotLightPosition;

// The plane the shadows of draw model 14 are projected onto (a, b, c, d).
extern Vec4 ShadowPlane;
constexpr Vec4 SHADOW_PLANE_INITIAL = {0.5f, 0.5f, 1.0f, 0.0f};

// Row-major, row stride MAP_SIZE; pixel (row, column) at row * MAP_SIZE + column;
// bytes blue, green, red, fourth.
extern uint32_t LightMap[MAP_SIZE * MAP_SIZE];
extern uint32_t EnvironmentMap[MAP_SIZE * MAP_SIZE];

// Puts Lights and SpotLightPosition back to their start-up values (directions
// not yet normalised). ShadowPlane is not touched.
void reset_lights();

void normalize_lights();

// Packed color (blue | green << 8 | red << 16) of a light at t in 0 .. 1:
// per channel (p*C + t*A + B) * C / (A + B + C) with p = t^8 or t^64, in
// extended precision, rounded to nearest even. At t = 1 it is the specular
// color, at t = 0 B*C / (A + B + C).
uint32_t light_color(const Light& light, long double t);

// Rebuild the whole map from Lights. Called at start-up and after new lights.
void build_light_map();
void build_environment_map();

// Command "ran. light": reseeds and draws new directions (not normalised
// here) and colors for all three lights.
void randomize_lights();

// Command "rand. shd.": reseeds and draws new x, y of SpotLightPosition and
// a, b of ShadowPlane. The caller normalises ShadowPlane afterwards.
void randomize_shadow();
