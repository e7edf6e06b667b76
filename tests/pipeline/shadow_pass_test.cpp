// Draw model 14: the spot light's vertex colors, the shadow points, and the
// pre-pass of floor and shadows.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "maps/lights.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/face_loop.h"
#include "pipeline/frame.h"
#include "pipeline/shadow_pass.h"
#include "pipeline/view.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    return b | g << 8 | r << 16 | a << 24;
}

class ShadowPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        release_view_buffers();
        headless_reset(560, 220);  // a 160 x 120 view, centre (80, 60)
        ASSERT_TRUE(set_view_geometry(560, 220));
        ASSERT_TRUE(allocate_view_buffers());
        reset_lights();
        ShadowPlane = SHADOW_PLANE_INITIAL;
        FrameSettings = {MODEL_SHADOW, 1, 1, 0, 0};
    }

    void TearDown() override {
        release_mesh_arrays();
        release_view_buffers();
    }

    // A Mesh of given transformed positions (centre-relative while the pass runs).
    void positions_mesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
        Mesh.vertex_count = uint16_t(positions.size());
        Mesh.face_count = uint16_t(faces.size());
        allocate_mesh_arrays();
        // std::copy, not memcpy: an empty vector's data() may be null.
        std::copy(positions.begin(), positions.end(), TransformedPosition);
        std::copy(faces.begin(), faces.end(), FaceIndices);
    }

    uint32_t pixel(int x, int y) const { return ColorBuffer[size_t(y) * RenderWidth + x]; }
    int32_t depth(int x, int y) const { return DepthBuffer[size_t(y) * RenderWidth + x]; }
    uint8_t mark(int x, int y) const { return ShadowBuffer[size_t(y) * RenderWidth + x]; }
    size_t pixels() const { return size_t(RenderWidth) * RenderHeight; }
};

}  // namespace

TEST_F(ShadowPassTest, SpotLightColorsAndTheirChannelOrder) {
    // The light at (-500, -500, -900) lies straight in front of a vertex at
    // (-500, -500, 100): L = (0, 0, -1).
    const Vec3 position = {-500, -500, 100};
    const struct {
        Vec3 normal;
        uint16_t red, green, blue;
    } cases[] = {
        {{0, 0, -1}, 255, 255, 33},             // d = 1: red and green saturate, blue 5 + 11 + 17
        {{0, 0, 1}, 71, 51, 11},                // facing away: the diffuse colors alone
        {{0, 0, 0}, 71, 51, 11},                // a degenerate face's zero normal
        {{0, 0.8660254f, -0.5f}, 120, 58, 20},  // d = 0.5: 120.5, 58.5 and 19.5 round to even
    };
    for (const auto& c : cases) {
        const ChannelColor got = spot_light_color(position, c.normal);
        EXPECT_EQ(got.red, c.red) << c.normal.y;
        EXPECT_EQ(got.green, c.green) << c.normal.y;
        EXPECT_EQ(got.blue, c.blue) << c.normal.y;
    }
}

TEST_F(ShadowPassTest, FaceLoopDrawsTheSpotLightColors) {
    // Screen positions after the centre offset, each normal pointing at the
    // light: every vertex gets (255, 255, 33), so the face is that one color.
    positions_mesh({{10, 10, 100}, {40, 10, 100}, {10, 40, 100}}, {{0, 1, 2}});
    SpotLightPosition = {20, 20, -900, 0};
    for (int i = 0; i < 3; ++i) {
        const Vec3& p = TransformedPosition[i];
        RotatedNormal[i] = {SpotLightPosition.x - p.x, SpotLightPosition.y - p.y, SpotLightPosition.z - p.z};
        vec3_normalize(RotatedNormal[i]);
    }
    std::fill_n(DepthBuffer, pixels(), DEPTH_CLEAR_FIXED);
    draw_faces();
    EXPECT_EQ(pixel(15, 15), bgra(33, 255, 255, 255));
    EXPECT_EQ(pixel(11, 38), bgra(33, 255, 255, 255));
    EXPECT_EQ(depth(15, 15), 100 * 256);
}

TEST_F(ShadowPassTest, ShadowPoints) {
    const IntPoint centre = {80, 60};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec3 p;
        Vec4 light, plane;
        int16_t x, y;
    } cases[] = {
        // Plane (0, 0, 1, 0), direction (0, 0, 1): the point's own x and y.
        {{10, -20, 30}, {10, -20, -900, 0}, {0, 0, 1, 0}, 90, 40},
        // Halves round to even.
        {{2.5f, -3.5f, 30}, {2.5f, -3.5f, -900, 0}, {0, 0, 1, 0}, 82, 56},
        // Direction (0.6, 0.8, 0), plane (0, 0, 1, 0): (n.P) D + (n.D) P = 10 D.
        {{1, 2, 10}, {-2, -2, 10, 0}, {0, 0, 1, 0}, 86, 68},
        // Far outside: saturated to 16 bits on either side.
        {{40000, -40000, 30}, {40000, -40000, -900, 0}, {0, 0, 1, 0}, 32767, -32768},
        {{4e9f, -4e9f, 30}, {4e9f, -4e9f, -900, 0}, {0, 0, 1, 0}, 32767, -32768},
        // A position that is not a number, or one on the light itself.
        {{nan, 0, 0}, {0, 0, -900, 0}, {0, 0, 1, 0}, -32768, -32768},
        {{0, 0, -900}, {0, 0, -900, 0}, {0, 0, 1, 0}, 80, 60},
    };
    for (const auto& c : cases) {
        const ScreenPoint s = shadow_point(c.p, c.light, c.plane, centre);
        EXPECT_EQ(s.x, c.x) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(s.y, c.y) << c.p.x << ", " << c.p.y;
    }
}

TEST_F(ShadowPassTest, RandomShadowKeepsTheLightsDepthAndThePlanesOffset) {
    vec4_normalize(ShadowPlane);
    randomize_shadow();
    vec4_normalize(ShadowPlane);
    EXPECT_EQ(SpotLightPosition.z, -900.0f);
    EXPECT_EQ(SpotLightPosition.w, 0.0f);
    EXPECT_EQ(ShadowPlane.w, 0.0f);
    const float length =
        std::sqrt(ShadowPlane.x * ShadowPlane.x + ShadowPlane.y * ShadowPlane.y + ShadowPlane.z * ShadowPlane.z);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
}

TEST_F(ShadowPassTest, FloorCoversAllButRowAndColumnZeroWithTheTextureTurned) {
    // Every texel tells its own coordinates; the Mesh casts no shadow.
    for (int v = 0; v < 512; ++v) {
        for (int u = 0; u < 512; ++u) TextureMap[v * 512 + u] = bgra(uint32_t(u & 0xFF), uint32_t(v & 0xFF), 0, 255);
    }
    positions_mesh({{0, 0, 0}}, {});
    const uint32_t background = 0x12345678u;
    std::fill_n(ColorBuffer, pixels(), background);
    std::fill_n(DepthBuffer, pixels(), DEPTH_CLEAR_FIXED);
    std::fill_n(ShadowBuffer, pixels(), uint8_t{1});  // last frame's marks
    shadow_pass();
    for (int y = 0; y < RenderHeight; ++y) {
        for (int x = 0; x < RenderWidth; ++x) {
            const bool floor = x > 0 && y > 0;
            ASSERT_EQ(pixel(x, y) == background, !floor) << x << ", " << y;
            ASSERT_EQ(depth(x, y), floor ? FLOOR_DEPTH * 256 : DEPTH_CLEAR_FIXED) << x << ", " << y;
            ASSERT_EQ(mark(x, y), 0) << x << ", " << y;
        }
    }
    // u (the blue byte here) grows down the screen, v (green) to the right.
    EXPECT_EQ(pixel(1, 1), bgra(1, 1, 0, 255));
    const uint32_t right = pixel(RenderWidth - 1, 1), bottom = pixel(1, RenderHeight - 1);
    EXPECT_EQ(right & 0xFF, 1u);
    EXPECT_GT((right >> 8) & 0xFF, 200u);  // v near 511, low byte near 255
    EXPECT_GT(bottom & 0xFF, 200u);
    EXPECT_EQ((bottom >> 8) & 0xFF, 1u);
}

TEST_F(ShadowPassTest, OverlappingShadowsDarkenOnceAndNeverRowZero) {
    const uint32_t floor = bgra(200, 100, 50, 255), background = bgra(200, 200, 200, 200);
    std::fill_n(TextureMap, 512 * 512, floor);
    // Light far behind the view along z, plane z = 0: a shadow lies where its
    // face does (centre-relative positions, centre (80, 60)).
    ShadowPlane = {0, 0, 1, 0};
    SpotLightPosition = {0, 0, -1e6f, 0};
    positions_mesh({{0, 0, 0},
                    {40, 0, 0},
                    {0, 40, 0},  // face A
                    {10, 10, 0},
                    {50, 10, 0},
                    {10, 50, 0},  // face B, overlapping A
                    {-90, -70, 0},
                    {-40, -70, 0},
                    {-90, -20, 0}},  // face C, over row 0 and column 0
                   {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    std::fill_n(ColorBuffer, pixels(), background);
    std::fill_n(DepthBuffer, pixels(), DEPTH_CLEAR_FIXED);
    shadow_pass();
    EXPECT_EQ(pixel(85, 65), bgra(25, 0, 0, 80));   // under A only
    EXPECT_EQ(pixel(95, 75), bgra(25, 0, 0, 80));   // under A and B: darkened once
    EXPECT_EQ(pixel(100, 100), floor);              // under no face
    EXPECT_EQ(pixel(0, 10), bgra(25, 25, 25, 25));  // column 0: the background darkened
    EXPECT_EQ(pixel(0, 100), background);
    EXPECT_EQ(mark(95, 75), 1);
    EXPECT_EQ(mark(100, 100), 0);
    for (int x = 0; x < RenderWidth; ++x) ASSERT_EQ(pixel(x, 0), background) << x;
    EXPECT_EQ(depth(95, 75), FLOOR_DEPTH * 256);  // shadows leave the depth alone
}
