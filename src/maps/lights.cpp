#include "maps/lights.h"

#include <cmath>

#include "maps/random.h"

namespace {

// Colors listed blue, green, red, fourth.
constexpr Light LIGHTS_INITIAL[LIGHT_COUNT] = {
    {{0.0f, 0.0f, -1.0f}, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
    {{-0.5f, -0.5f, -1.0f}, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
    {{0.5f, 0.5f, -1.0f}, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
};

constexpr Vec4 SPOT_LIGHT_INITIAL = {-500.0f, -500.0f, -900.0f, 0.0f};

constexpr int HALF_MAP = MAP_SIZE / 2;

// The spot's saturation factor is the single-precision 1.05
// (1.0499999523162842): where (256 - d) * 1.05 / 256 >= 1, about 12 pixels
// around the centre, the spot shows the light's full color.
constexpr float SPOT_GAIN = 1.05f;

// Per-channel maximum of blue, green and red; the fourth byte stays as in acc.
uint32_t max_channels(uint32_t acc, uint32_t c) {
    uint32_t out = acc & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t a = (acc >> shift) & 0xFFu;
        uint32_t b = (c >> shift) & 0xFFu;
        out |= (a > b ? a : b) << shift;
    }
    return out;
}

}  // namespace

Light Lights[LIGHT_COUNT] = {LIGHTS_INITIAL[0], LIGHTS_INITIAL[1], LIGHTS_INITIAL[2]};
Vec4 SpotLightPosition = SPOT_LIGHT_INITIAL;
Vec4 ShadowPlane = SHADOW_PLANE_INITIAL;

alignas(64) uint32_t LightMap[MAP_SIZE * MAP_SIZE];
alignas(64) uint32_t EnvironmentMap[MAP_SIZE * MAP_SIZE];

void reset_lights() {
    for (int i = 0; i < LIGHT_COUNT; ++i) Lights[i] = LIGHTS_INITIAL[i];
    SpotLightPosition = SPOT_LIGHT_INITIAL;
}

void normalize_lights() {
    for (Light& light : Lights) vec3_normalize(light.direction);
}

namespace {

// t^8, or t^64 for the sharp lights.
template <class F>
F light_power(F t, bool sharp) {
    F p = t * t;
    p *= p;
    p *= p;
    if (sharp) {
        p *= p;
        p *= p;
        p *= p;
    }
    return p;
}

template <class F>
F channel_value(F p, F t, F a, F b, F c) {
    const F weight = a + b + c;
    return weight > F(0) ? (p * c + t * a + b) * c / weight : F(0);
}

// For 0 <= t <= 1 and colors up to 255 the value already lies in 0 .. C;
// the bounds keep any other input inside its own byte.
template <class F>
uint32_t channel_byte(F value) {
    if (!(value > F(0))) value = F(0);
    if (value > F(255)) value = F(255);
    return static_cast<uint32_t>(std::lrint(value));
}

}  // namespace

uint32_t light_color(const Light& light, long double t) {
    const bool sharp = light.shininess == SHININESS_SHARP;
    const double t_double = static_cast<double>(t);
    const double p_double = light_power(t_double, sharp);
    uint32_t color = 0;
    for (int i = CHANNEL_BLUE; i <= CHANNEL_RED; ++i) {
        const uint16_t a = light.diffuse[i], b = light.ambient[i], c = light.specular[i];
        // The value is only ever rounded to an integer, so double precision
        // gives the extended result's integer wherever it lies clear of a
        // half: its dozen operations on colors below 2^16 leave it within
        // 2^-34 of the extended value, far inside the 2^-30 asked for. Near
        // a half (and for any input that is not a number) the extended
        // evaluation decides. Where long double is software arithmetic (the
        // browser build) this makes the maps some twenty times quicker.
        const double value = channel_value<double>(p_double, t_double, a, b, c);
        const uint32_t byte = std::fabs(value - std::floor(value) - 0.5) > 0x1p-30
                                  ? channel_byte(value)
                                  : channel_byte(channel_value<long double>(light_power(t, sharp), t, a, b, c));
        color |= byte << (8 * i);
    }
    return color;
}

void build_light_map() {
    uint32_t* pixel = LightMap;
    for (int dy = -HALF_MAP; dy < HALF_MAP; ++dy) {
        const float ny = static_cast<float>(dy) / 256.0f;
        for (int dx = -HALF_MAP; dx < HALF_MAP; ++dx) {
            const float nx = static_cast<float>(dx) / 256.0f;
            // Outside the unit disc the absolute value keeps the root real.
            // The radicand (multiples of 2^-16 below 3) is exact in double
            // precision, and its root rounded to single precision is the
            // extended root's at every texel of the map (a test compares
            // them all): no extended arithmetic is needed, which the browser
            // build would run in software.
            const double radicand = static_cast<double>(nx) * nx + static_cast<double>(ny) * ny - 1.0;
            const Vec3 normal = {nx, ny, static_cast<float>(-std::sqrt(std::fabs(radicand)))};
            uint32_t acc = 0;
            for (const Light& light : Lights) {
                const float t = vec3_dot(light.direction, normal);
                // Strict at both ends: a normal equal to the light's
                // direction gets nothing from it.
                if (t > 0.0f && t < 1.0f) acc = max_channels(acc, light_color(light, t));
            }
            *pixel++ = acc;
        }
    }
}

void build_environment_map() {
    uint32_t* pixel = EnvironmentMap;
    for (int dy = -HALF_MAP; dy < HALF_MAP; ++dy) {
        for (int dx = -HALF_MAP; dx < HALF_MAP; ++dx) {
            uint32_t acc = 0;
            for (const Light& light : Lights) {
                const float fx = static_cast<float>(dx) - 256.0f * light.direction.x;
                const float fy = static_cast<float>(dy) - 256.0f * light.direction.y;
                // A huge or non-finite offset has no defined integer value;
                // it lies far outside the square either way.
                if (!(std::fabs(fx) <= 1024.0f) || !(std::fabs(fy) <= 1024.0f)) continue;
                const long lx = std::lrint(fx);
                const long ly = std::lrint(fy);
                if (lx < -HALF_MAP || ly < -HALF_MAP || lx > HALF_MAP || ly > HALF_MAP) continue;
                const float d = std::sqrt(static_cast<float>(lx * lx + ly * ly));
                float t = (256.0f - d) * SPOT_GAIN / 256.0f;
                if (t >= 1.0f) t = 1.0f;
                if (t <= 0.0f) t = 0.0f;
                acc = max_channels(acc, light_color(light, t));
            }
            *pixel++ = acc | 0xFF000000u;
        }
    }
}

void randomize_lights() {
    seed_random();
    for (Light& light : Lights) {
        light.direction.x = static_cast<float>(random_range(0, 800) - 400) / 400.0f;
        light.direction.y = static_cast<float>(random_range(0, 800) - 400) / 400.0f;
        light.direction.z = static_cast<float>(-random_range(0, 1000)) / 500.0f;
        // One draw gives all four specular components.
        const uint16_t specular = static_cast<uint16_t>(random_range(220, 255));
        for (uint16_t& s : light.specular) s = specular;
        for (int i = CHANNEL_BLUE; i <= CHANNEL_RED; ++i)
            light.diffuse[i] = static_cast<uint16_t>(random_range(100, light.specular[i]));
        for (int i = CHANNEL_BLUE; i <= CHANNEL_RED; ++i)
            light.ambient[i] = static_cast<uint16_t>(random_range(1, light.diffuse[i]));
    }
}

void randomize_shadow() {
    seed_random();
    SpotLightPosition.x = static_cast<float>(random_range(-1000, 1000));
    SpotLightPosition.y = static_cast<float>(random_range(-1000, 1000));
    ShadowPlane.x = static_cast<float>(random_range(0, 255)) / 255.0f;
    ShadowPlane.y = static_cast<float>(random_range(0, 255)) / 255.0f;
}
