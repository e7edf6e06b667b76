#include "maps/lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "maps/random.h"

namespace {

uint32_t pixel(const uint32_t* map, int row, int column) {
    return map[row * MAP_SIZE + column];
}

// One step of the generator backwards: the inverse of rotating right by 3
// after adding 0x9248.
uint16_t rewind_random(uint16_t s, int steps) {
    for (int i = 0; i < steps; ++i) s = static_cast<uint16_t>(static_cast<uint16_t>((s << 3) | (s >> 13)) - 0x9248u);
    return s;
}

class LightsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_lights();
        ShadowPlane = SHADOW_PLANE_INITIAL;
        RandomState = 0;
    }

    // All three lights become copies of the first initial light with the
    // given directions, so expected colors come from one light's values.
    static void use_light0_colors(Vec3 d0, Vec3 d1, Vec3 d2) {
        const Vec3 directions[LIGHT_COUNT] = {d0, d1, d2};
        for (int i = 0; i < LIGHT_COUNT; ++i) {
            Lights[i] = Lights[0];
            Lights[i].direction = directions[i];
        }
    }
};

TEST_F(LightsTest, LightColorAtBothEnds) {
    Light ties = {{0, 0, -1}, {0, 0, 0, 0}, {1, 3, 5, 0}, {1, 3, 5, 0}, 5};
    Light sharp = Lights[1];
    sharp.shininess = SHININESS_SHARP;
    struct Case {
        const char* what;
        Light light;
        long double t;
        uint32_t expected;
    };
    const Case cases[] = {
        // t = 1 gives exactly the specular color.
        {"light 0 at 1", Lights[0], 1.0L, 0x05FFFF},
        {"light 1 at 1", Lights[1], 1.0L, 0xFFFFFF},
        {"light 2 at 1", Lights[2], 1.0L, 0xFFFF19},
        {"t^64 light at 1", sharp, 1.0L, 0xFFFFFF},
        // t = 0: B*C/(A+B+C) = 3825/321 = 11.92, 25245/425 = 59.4, 85/33 = 2.58.
        {"light 0 at 0", Lights[0], 0.0L, 0x033B0C},
        // Exact halves 0.5, 1.5 and 2.5 round to the even neighbours 0, 2, 2.
        {"ties at 0", ties, 0.0L, 0x020200},
        // t = 0.5, light 1: p = 1/256 gives 2.48, 64.62, 2.48; with t^64 the
        // power term vanishes: 1.49, 64.12, 1.49.
        {"light 1 at 0.5", Lights[1], 0.5L, 0x024102},
        {"t^64 light at 0.5", sharp, 0.5L, 0x014001},
    };
    for (const Case& c : cases) EXPECT_EQ(light_color(c.light, c.t), c.expected) << c.what;
}

// light_color evaluated in extended precision throughout, as it is defined.
uint32_t extended_light_color(const Light& light, long double t) {
    long double p = t * t;
    p *= p;
    p *= p;
    if (light.shininess == SHININESS_SHARP) {
        for (int k = 0; k < 3; ++k) p *= p;
    }
    uint32_t color = 0;
    for (int i = CHANNEL_BLUE; i <= CHANNEL_RED; ++i) {
        const long double a = light.diffuse[i], b = light.ambient[i], c = light.specular[i];
        const long double weight = a + b + c;
        long double value = weight > 0.0L ? (p * c + t * a + b) * c / weight : 0.0L;
        if (!(value > 0.0L)) value = 0.0L;
        if (value > 255.0L) value = 255.0L;
        color |= static_cast<uint32_t>(std::lrint(value)) << (8 * i);
    }
    return color;
}

// light_color rounds a double evaluation where it lies clear of a half and
// falls back to extended precision near one: over the initial lights and
// random ones with the colors the commands give (both shininesses), at every
// t of a fine grid in 0 .. 1 and at random floats there, the result is the
// extended evaluation's.
TEST_F(LightsTest, LightColorIsTheExtendedEvaluationsEverywhere) {
    std::vector<Light> lights(Lights, Lights + LIGHT_COUNT);
    std::mt19937 rng(41);
    auto draw = [&](int lo, int hi) { return uint16_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    for (int n = 0; n < 16; ++n) {
        Light light = Lights[n % LIGHT_COUNT];
        light.shininess = n % 2 ? SHININESS_SHARP : Lights[0].shininess;
        const uint16_t specular = draw(220, 255);
        for (int i = CHANNEL_BLUE; i <= CHANNEL_RED; ++i) {
            light.specular[i] = specular;
            light.diffuse[i] = draw(100, specular);
            light.ambient[i] = draw(1, light.diffuse[i]);
        }
        lights.push_back(light);
    }
    std::uniform_real_distribution<float> any_t(0.0f, 1.0f);
    for (const Light& light : lights) {
        for (int k = 0; k <= 4096; ++k) {
            const float t = float(k) / 4096.0f;
            ASSERT_EQ(light_color(light, t), extended_light_color(light, t)) << "t " << t;
        }
        for (int k = 0; k < 4096; ++k) {
            const float t = any_t(rng);
            ASSERT_EQ(light_color(light, t), extended_light_color(light, t)) << "t " << t;
        }
    }
}

// The light map's normals: at every texel the root of the radicand taken in
// double precision rounds to the same single-precision value as the
// extended root, so the map is the extended evaluation's.
TEST_F(LightsTest, LightMapNormalsAreTheExtendedRootsAtEveryTexel) {
    for (int dy = -MAP_SIZE / 2; dy < MAP_SIZE / 2; ++dy) {
        for (int dx = -MAP_SIZE / 2; dx < MAP_SIZE / 2; ++dx) {
            const float nx = float(dx) / 256.0f, ny = float(dy) / 256.0f;
            const double radicand = double(nx) * nx + double(ny) * ny - 1.0;
            const long double extended = static_cast<long double>(nx) * nx + static_cast<long double>(ny) * ny - 1.0L;
            ASSERT_EQ(static_cast<float>(std::sqrt(std::fabs(radicand))),
                      static_cast<float>(std::sqrt(std::fabs(extended))))
                << dx << ", " << dy;
        }
    }
}

TEST_F(LightsTest, LightColorKeepsEveryChannelInItsByte) {
    // Colors beyond 255 or t beyond 0 .. 1 cannot arise from the commands;
    // the channel still must not spill into its neighbour.
    Light wide = {{0, 0, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1000, 0, 7, 0}, 5};
    EXPECT_EQ(light_color(wide, 1.0L), 0x0700FFu);
    Light dark = Lights[0];
    EXPECT_EQ(light_color(dark, -5.0L) & 0xFF000000u, 0u);
    EXPECT_LE(light_color(dark, -5.0L), 0x00FFFFFFu);
}

TEST_F(LightsTest, NonFiniteDirectionsLightNothing) {
    // Not reachable through the commands, but the builders must stay total.
    const float inf = std::numeric_limits<float>::infinity();
    use_light0_colors({std::nanf(""), 0, -1}, {inf, 0, -1}, {0, -3e38f, -1});
    build_light_map();
    build_environment_map();
    EXPECT_EQ(pixel(EnvironmentMap, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(EnvironmentMap, 511, 511), 0xFF000000u);
    EXPECT_EQ(pixel(LightMap, 256, 256), 0u);
}

TEST_F(LightsTest, MapsFromInitialLights) {
    normalize_lights();
    build_environment_map();
    build_light_map();
    for (int i = 0; i < MAP_SIZE * MAP_SIZE; ++i) {
        ASSERT_EQ(LightMap[i] >> 24, 0u) << "LightMap pixel " << i;
        ASSERT_EQ(EnvironmentMap[i] >> 24, 255u) << "EnvironmentMap pixel " << i;
    }
    // Normal (0, 0, -1): light 0 is exactly that direction (t = 1, nothing);
    // lights 1 and 2 meet it at t = 1/sqrt(1.5) = 0.81649655 and give
    // (52, 130, 52) and (20, 72, 95); the per-channel maximum is (52, 130, 95).
    EXPECT_EQ(pixel(LightMap, 256, 256), 0x005F8234u);
}

TEST_F(LightsTest, LightMapTakesOnlyStrictlyBetweenZeroAndOne) {
    // Direction (2, 0, 0) is deliberately not unit length: along row 256
    // (ny = 0) it gives t = 2 * nx, which crosses 1 at column 384.
    use_light0_colors({2, 0, 0}, {2, 0, 0}, {2, 0, 0});
    build_light_map();
    struct Case {
        int column;
        uint32_t expected;
    };
    const Case cases[] = {
        {100, 0},         // t < 0: faces away
        {256, 0},         // t = 0
        {300, 0x034A1A},  // t = 0.34375
        {383, 0x05F5F2},  // t = 0.9921875
        {384, 0},         // t = 1
        {400, 0},         // t > 1
    };
    for (const Case& c : cases) EXPECT_EQ(pixel(LightMap, 256, c.column), c.expected) << "column " << c.column;
}

TEST_F(LightsTest, EnvironmentSpotSquareRimAndCentre) {
    // All spots centred at column 512, row 256: the square spans columns
    // 256 .. 767, so the left half lies outside every square.
    use_light0_colors({1, 0, 0}, {1, 0, 0}, {1, 0, 0});
    build_environment_map();
    struct Case {
        int row, column;
        uint32_t expected;
    };
    const Case cases[] = {
        {256, 0, 0xFF000000},    // lx = -512
        {256, 255, 0xFF000000},  // lx = -257, just outside
        {256, 256, 0xFF033B0C},  // lx = -256, d = 256: the ambient rim
        {0, 256, 0xFF033B0C},    // square corner, outside the circle: ambient
        {256, 499, 0xFF05FBFA},  // d = 13: 243 * 1.05 / 256 < 1
        {256, 500, 0xFF05FFFF},  // d = 12: saturated to the specular color
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(EnvironmentMap, c.row, c.column), c.expected) << "row " << c.row << " column " << c.column;
}

TEST_F(LightsTest, EnvironmentSpotCentreRoundsHalvesToEven) {
    // 256 * x = 128.5, so lx = dx - 128.5 lands on halves: columns 255..258
    // (dx = -1..2) give lx = -130, -128, -128, -126 with ties to even.
    // Lights 1 and 2 (same colors) reach only dx <= 0 and add no more than
    // their ambient rim, which every color of the same light exceeds.
    use_light0_colors({128.5f / 256.0f, 0, 0}, {-1, 0, 0}, {-1, 0, 0});
    build_environment_map();
    EXPECT_EQ(pixel(EnvironmentMap, 256, 255), 0xFF035222u);  // d = 130
    EXPECT_EQ(pixel(EnvironmentMap, 256, 256), 0xFF035322u);  // d = 128
    EXPECT_EQ(pixel(EnvironmentMap, 256, 257), 0xFF035322u);  // d = 128
    EXPECT_EQ(pixel(EnvironmentMap, 256, 258), 0xFF035323u);  // d = 126
}

TEST_F(LightsTest, RandomizeLightsDrawsInOrderAndKeepsTheRest) {
    for (Light& light : Lights) {
        light.shininess = 77;
        light.diffuse[3] = 1234;
        light.ambient[3] = 4321;
    }
    randomize_lights();

    // Ten draws per light; replay them from the seed the command used.
    const uint16_t end_state = RandomState;
    RandomState = rewind_random(end_state, 3 * 10);
    for (const Light& light : Lights) {
        EXPECT_EQ(light.direction.x, float(random_range(0, 800) - 400) / 400.0f);
        EXPECT_EQ(light.direction.y, float(random_range(0, 800) - 400) / 400.0f);
        EXPECT_EQ(light.direction.z, float(-random_range(0, 1000)) / 500.0f);
        const int32_t specular = random_range(220, 255);
        for (uint16_t s : light.specular) EXPECT_EQ(s, specular);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(light.diffuse[i], random_range(100, light.specular[i]));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(light.ambient[i], random_range(1, light.diffuse[i]));

        EXPECT_GE(light.direction.x, -1.0f);
        EXPECT_LE(light.direction.x, 0.9975f);
        EXPECT_GE(light.direction.z, -1.998f);
        EXPECT_LE(light.direction.z, 0.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LT(light.diffuse[i], light.specular[i]);
            EXPECT_GE(light.diffuse[i], 100);
            EXPECT_LT(light.ambient[i], light.diffuse[i]);
            EXPECT_GE(light.ambient[i], 1);
        }
        EXPECT_EQ(light.shininess, 77);
        EXPECT_EQ(light.diffuse[3], 1234);
        EXPECT_EQ(light.ambient[3], 4321);
    }
    EXPECT_EQ(RandomState, end_state);
}

TEST_F(LightsTest, RandomizeShadowChangesOnlyXyAndAb) {
    SpotLightPosition = {-500, -500, 123.5f, 7};
    ShadowPlane = {0.5f, 0.5f, 0.25f, -3};
    randomize_shadow();

    EXPECT_EQ(SpotLightPosition.z, 123.5f);
    EXPECT_EQ(SpotLightPosition.w, 7.0f);
    EXPECT_EQ(ShadowPlane.z, 0.25f);
    EXPECT_EQ(ShadowPlane.w, -3.0f);

    const Vec4 spot = SpotLightPosition, plane = ShadowPlane;
    RandomState = rewind_random(RandomState, 4);
    EXPECT_EQ(spot.x, float(random_range(-1000, 1000)));
    EXPECT_EQ(spot.y, float(random_range(-1000, 1000)));
    EXPECT_EQ(plane.x, float(random_range(0, 255)) / 255.0f);
    EXPECT_EQ(plane.y, float(random_range(0, 255)) / 255.0f);
    EXPECT_GE(spot.x, -1000.0f);
    EXPECT_LE(spot.x, 999.0f);
    EXPECT_LT(plane.x, 1.0f);
}

TEST_F(LightsTest, ResetRestoresTheStartingTable) {
    randomize_lights();
    normalize_lights();
    randomize_shadow();
    reset_lights();
    EXPECT_EQ(Lights[1].direction.x, -0.5f);
    EXPECT_EQ(Lights[1].direction.z, -1.0f);
    EXPECT_EQ(Lights[2].ambient[0], 70);
    EXPECT_EQ(Lights[0].specular[2], 5);
    EXPECT_EQ(SpotLightPosition.x, -500.0f);
    EXPECT_EQ(SpotLightPosition.z, -900.0f);
}

}  // namespace
