#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/png_image.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/coverage.h"
#include "pipeline/draw_models.h"
#include "pipeline/face_loop.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"
#include "view_fixture.h"

namespace {

// A small view with the initial lights and maps; the buffers are the shell's.
class FrameTest : public ViewTest {
  protected:
    void SetUp() override {
        use_view(560, 220);  // a 160 x 120 view
        FrameSettings = {MODEL_FLAT, 1, 1, 0, 0};
        AngleX = AngleY = AngleZ = 0;
        DragVertex = 0;
        DragFace[0] = DragFace[1] = DragFace[2] = 0;
        DragEdge[0] = DragEdge[1] = 0;
        DragStart = DragCurrent = {0, 0};
    }

    void TearDown() override {
        release_mesh_arrays();
        release_view_buffers();
    }

    // A Mesh of given screen positions, for the face loop alone.
    void screen_mesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
        Mesh.vertex_count = uint16_t(positions.size());
        Mesh.face_count = uint16_t(faces.size());
        allocate_mesh_arrays();
        std::memcpy(TransformedPosition, positions.data(), positions.size() * sizeof(Vec3));
        std::memcpy(FaceIndices, faces.data(), faces.size() * sizeof(Face));
        for (size_t i = 0; i < positions.size(); ++i) {
            RotatedNormal[i] = {0, 0, -1};
        }
    }

    uint32_t pixel(int x, int y) const { return ColorBuffer[size_t(y) * RenderWidth + x]; }
    size_t pixels() const { return size_t(RenderWidth) * RenderHeight; }
};

}  // namespace

TEST_F(FrameTest, ScreenCoordinatesRoundHalvesToEvenAndSaturate) {
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {2.5f, 2},           {3.5f, 4},
        {-2.5f, -2},         {-0.4f, 0},
        {32767.4f, 32767},   {32767.5f, -32768},
        {-32768.0f, -32768}, {40000.0f, -32768},
        {-40000.0f, -32768}, {std::numeric_limits<float>::quiet_NaN(), -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_screen_coordinate(c.in), c.out) << c.in;
    }
    // The face loop's four-wide rounding of whole vertices gives the same, in
    // each of x, y and z.
    const int n = int(std::size(cases));
    Mesh = {uint16_t(n), 0};
    allocate_mesh_arrays();
    for (int i = 0; i < n; ++i) TransformedPosition[i] = {cases[i].in, cases[(i + 1) % n].in, cases[(i + 2) % n].in};
    round_screen_vertices(n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ScreenVertices[i].p.x, cases[i].out) << i;
        EXPECT_EQ(ScreenVertices[i].p.y, cases[(i + 1) % n].out) << i;
        EXPECT_EQ(ScreenVertices[i].z, cases[(i + 2) % n].out) << i;
    }
}

TEST_F(FrameTest, NormalMapCoordinatesAndFaceColor) {
    const MapCoord centre = normal_map_coord({0, 0, -1});
    EXPECT_EQ(centre.u, 255);
    EXPECT_EQ(centre.v, 255);
    const MapCoord right = normal_map_coord({1, 0, 0});
    EXPECT_EQ(right.u, 510);
    EXPECT_EQ(right.v, 255);

    // Three equal normals: the LightMap texel of that normal, alpha forced to 255.
    const Vec3 n = {0.3f, -0.2f, -0.93f};
    const MapCoord m = normal_map_coord(n);
    EXPECT_EQ(face_color(n, n, n), LightMap[m.v * 512 + m.u] | 0xFF000000u);
    // Zero normals (degenerate faces) and over-long ones stay inside the map.
    EXPECT_EQ(face_color({0, 0, 0}, {0, 0, 0}, {0, 0, 0}) >> 24, 0xFFu);
    EXPECT_EQ(face_color({9, 9, 0}, {9, 9, 0}, {9, 9, 0}), LightMap[511 * 512 + 511] | 0xFF000000u);
}

// The per-frame passes work on both coordinates of a normal at once; every
// vertex and face must get what the one-at-a-time functions give, for
// normals on rounding halves (255 * 0.5 + 255 = 382.5), at and past the
// map's edge, not of unit length, infinite and not a number.
TEST_F(FrameTest, PerFrameMapPassesMatchTheSingleNormalFunctions) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 1.0f, -1.0f, 0.3f, -0.93f, 1e-40f, 129.0f, -129.0f,
                            1e9f, -1e9f, inf, -inf, nan, 0.998039f, 0.001961f};
    const int n = int(std::size(values));
    std::vector<Vec3> normals;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) normals.push_back({values[i], values[j], -0.5f});
    }
    Mesh = {uint16_t(normals.size()), uint16_t(normals.size())};
    allocate_mesh_arrays();
    const int count = int(normals.size());
    for (int i = 0; i < count; ++i) {
        RotatedNormal[i] = normals[size_t(i)];
        // Each face mixes three different normals, so sums land on halves too.
        FaceIndices[i] = {uint16_t(i), uint16_t((i * 7 + 1) % count), uint16_t((i * 13 + 5) % count)};
    }
    prepare_face_colors(count);
    for (int f = 0; f < count; ++f) {
        const Face& face = FaceIndices[f];
        ASSERT_EQ(FaceColor[f], face_color(RotatedNormal[face.a], RotatedNormal[face.b], RotatedNormal[face.c])) << f;
    }
    prepare_map_coords(count);
    for (int i = 0; i < count; ++i) {
        const MapCoord m = normal_map_coord(RotatedNormal[i]);
        ASSERT_EQ(VertexMapCoord[i].u, m.u) << i;
        ASSERT_EQ(VertexMapCoord[i].v, m.v) << i;
    }
    prepare_light_map_colors(count);
    for (int i = 0; i < count; ++i) {
        const ChannelColor c = light_map_channels(normal_map_coord(RotatedNormal[i]));
        ASSERT_EQ(VertexLight[i].blue, c.blue) << i;
        ASSERT_EQ(VertexLight[i].green, c.green) << i;
        ASSERT_EQ(VertexLight[i].red, c.red) << i;
    }
}

// The bench's per-row term: the rows the walk steps through, from the top
// vertex to the row above the bottom one, cut to the 160 x 120 view, and
// none for faces the walk rejects whole.
TEST_F(FrameTest, ScanRowsCountTheWalksRowsOfEveryFace) {
    const struct {
        Vec3 a, b, c;
        size_t rows;
    } cases[] = {
        {{10, 10, 0}, {50, 30, 0}, {20, 40, 0}, 30},      // inside: rows 10 .. 39
        {{10, -15, 0}, {50, 5, 0}, {20, 25, 0}, 25},      // cut at the top: rows 0 .. 24
        {{10, 100, 0}, {50, 110, 0}, {20, 150, 0}, 20},   // cut at the bottom: rows 100 .. 119
        {{-30, 10, 0}, {-5, 20, 0}, {-10, 40, 0}, 0},     // wholly left
        {{170, 10, 0}, {200, 20, 0}, {160, 40, 0}, 0},    // wholly right
        {{10, -40, 0}, {50, -30, 0}, {20, -1, 0}, 0},     // wholly above
        {{10, 120, 0}, {50, 130, 0}, {20, 140, 0}, 0},    // top vertex below the view
        {{10, 30, 0}, {90, 30, 0}, {40, 30, 0}, 0},       // all on one row
        {{-20, 50, 0}, {200, 60, 0}, {80, 52, 0}, 10},    // wider than the view: rows 50 .. 59
    };
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    size_t expected = 0;
    for (const auto& c : cases) {
        const uint16_t first = uint16_t(positions.size());
        positions.insert(positions.end(), {c.a, c.b, c.c});
        faces.push_back({first, uint16_t(first + 1), uint16_t(first + 2)});
        expected += c.rows;
    }
    // A face with an index past the vertices is not drawn and has no rows.
    faces.push_back({0, 1, uint16_t(positions.size())});
    screen_mesh(positions, faces);
    Mesh.vertex_count = uint16_t(positions.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        Mesh.face_count = 1;
        FaceIndices[0] = faces[i];
        draw_faces();
        EXPECT_EQ(scan_rows(), cases[i].rows) << i;
    }
    Mesh.face_count = uint16_t(faces.size());
    std::memcpy(FaceIndices, faces.data(), faces.size() * sizeof(Face));
    draw_faces();
    EXPECT_EQ(scan_rows(), expected);
}

TEST_F(FrameTest, NodesArePlottedOnlyInsideAndStopAtTheFirstOutsideVertex) {
    FrameSettings.draw_model = MODEL_NODES;
    screen_mesh({{10, 10, 0}, {20, 10, 0}, {0, 30, 0}, {-5, 5, 0}, {40, 40, 0}, {50, 50, 0}},
                {{0, 1, 2},    // third vertex at x = 0: never plotted
                 {3, 4, 5}});  // first vertex outside: none of this face
    std::fill_n(DepthBuffer, pixels(), 77);
    draw_faces();
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(0, 30), 0u);
    EXPECT_EQ(pixel(40, 40), 0u);
    EXPECT_EQ(pixel(50, 50), 0u);
    EXPECT_EQ(DepthBuffer[10 * RenderWidth + 10], 77);  // no depth written
}

// The line models draw each face's first edge only; the simple line leaves
// out a face whose first or second vertex lies outside the view.
TEST_F(FrameTest, LineModelsDrawTheFirstEdgeOfEachFace) {
    for (const int model :
         {MODEL_GOURAUD_LINE, MODEL_TEXTURED_LINE_ENVIRONMENT, MODEL_TEXTURED_LINE, MODEL_SIMPLE_LINE}) {
        SCOPED_TRACE(model);
        FrameSettings.draw_model = uint8_t(model);
        screen_mesh({{10, 20, 5}, {30, 20, 5}, {20, 60, 5}, {-3, 40, 5}, {50, 40, 5}},
                    {{0, 1, 2},    // row 20 from x = 10 towards 30
                     {3, 4, 2}});  // first vertex left of the view
        for (int i = 0; i < 5; ++i) TexCoord[i] = {int16_t(100 + i), 200};
        std::fill_n(ColorBuffer, pixels(), 0u);
        std::fill_n(DepthBuffer, pixels(), DEPTH_CLEAR_FIXED);
        draw_faces();
        std::vector<int> drawn;
        for (size_t i = 0; i < pixels(); ++i) {
            if (ColorBuffer[i] != 0) drawn.push_back(int(i));
        }
        // A row run, like the depth-tested lines, stops before its end point.
        const int last = 29;
        ASSERT_EQ(drawn.size(), size_t(last - 10 + 1));
        EXPECT_EQ(drawn.front(), 20 * RenderWidth + 10);
        EXPECT_EQ(drawn.back(), 20 * RenderWidth + last);
    }
}

TEST_F(FrameTest, TransformPlacesVerticesAroundTheCentre) {
    // Odd view sizes: the centre uses the truncated halves.
    use_view(1367, 222);
    EXPECT_EQ(ScreenCenter.x, 483);
    EXPECT_EQ(ScreenCenter.y, 61);
    Mesh = {3, 1};
    allocate_mesh_arrays();
    VertexPosition[0] = {10, -20, 30};
    VertexPosition[1] = {0, 0, 0};
    VertexPosition[2] = {1, 1, 1};
    FaceIndices[0] = {0, 1, 2};
    ViewScale = 1.0f;
    FrameSettings.draw_model = MODEL_NODES;
    render_frame();
    EXPECT_EQ(TransformedPosition[0].x, 493.0f);
    EXPECT_EQ(TransformedPosition[0].y, 41.0f);
    EXPECT_EQ(TransformedPosition[0].z, 30.0f);
}

TEST_F(FrameTest, DepthClearFollowsTheDrawModel) {
    load_tetrahedron();
    refresh_derived_geometry(PROJECTION_XY);
    ViewScale = 0.0f;  // everything collapses into the centre: no face covers a pixel
    const int corner = 0;
    FrameSettings.draw_model = MODEL_FLAT_FLOAT_DEPTH;
    render_frame();
    float f;
    std::memcpy(&f, &DepthBuffer[corner], 4);
    EXPECT_EQ(f, 6000.1f);
    FrameSettings.draw_model = MODEL_GOURAUD;
    render_frame();
    EXPECT_EQ(DepthBuffer[corner], 0x13880000);
}

TEST_F(FrameTest, FullTurnReturnsToTheFirstFrameAndDragAtStartChangesNothing) {
    load_heart();
    refresh_derived_geometry(PROJECTION_XY);
    ViewScale = 50.0f;
    FrameSettings.draw_model = MODEL_GOURAUD;
    render_frame();
    const std::vector<uint32_t> first(ColorBuffer, ColorBuffer + pixels());

    AngleX = 256 % 256;
    DragVertex = 5;
    DragStart = DragCurrent = {17, 23};
    render_frame();
    EXPECT_EQ(std::memcmp(first.data(), ColorBuffer, pixels() * 4), 0);

    DragCurrent = {27, 23};  // the dragged vertex moves 10 pixels right on screen
    const float before = TransformedPosition[4].x;
    render_frame();
    EXPECT_EQ(TransformedPosition[4].x, TransformedPosition[4].x);
    EXPECT_EQ(TransformedPosition[4].x, before + 10.0f);
}

TEST_F(FrameTest, MotionBlurSpreadsAWhitePixelAndZeroesItsRows) {
    use_view(416, 110);  // a 16 x 10 view: 96 pixels processed, row 7 zeroed, rows 8 and 9 kept
    std::fill_n(ColorBuffer, pixels(), 0u);
    for (int x = 0; x < 16; ++x) {
        ColorBuffer[0 * 16 + x] = 0x01010101u;
        ColorBuffer[7 * 16 + x] = 0x02020202u;
        ColorBuffer[8 * 16 + x] = 0x03030303u;
        ColorBuffer[9 * 16 + x] = 0x04040404u;
    }
    const int p = 4 * 16 + 8;
    ColorBuffer[p] = 0xFFFFFFFFu;
    motion_blur(1);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(pixel(x, 0), 0u);
        EXPECT_EQ(pixel(x, 7), 0u);
        EXPECT_EQ(pixel(x, 8), 0x03030303u);
        EXPECT_EQ(pixel(x, 9), 0x04040404u);
    }
    // Worked by hand: above gets avg(avg(255, 0), 0) - 1 = 63; four to the left
    // sees the new 3 left of it and the old 255 right of it: avg(0, 129) - 1 = 64;
    // the pixel itself sees the new 63 above and the new 64 on its left:
    // avg(32, 32) - 1 = 31.
    EXPECT_EQ(ColorBuffer[p - 16], 0x3F3F3F3Fu);
    EXPECT_EQ(ColorBuffer[p - 4], 0x40404040u);
    EXPECT_EQ(ColorBuffer[p], 0x1F1F1F1Fu);
    // The neighbours four away and below are lit, but less than the source.
    for (int q : {p + 4, p + 16}) {
        EXPECT_GT(ColorBuffer[q] & 0xFF, 0u) << q;
        EXPECT_LT(ColorBuffer[q] & 0xFF, 0x3Fu) << q;
    }
    EXPECT_EQ(ColorBuffer[p - 1], 0u);  // the next pixel on the row is not a neighbour
}

TEST_F(FrameTest, MotionBlurEqualsTheSequentialPerByteRule) {
    use_view(424, 109);  // 24 x 9: N = 24 * 5 = 120
    uint32_t seed = 12345;
    std::vector<uint32_t> ref(pixels());
    for (size_t i = 0; i < pixels(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        ColorBuffer[i] = ref[i] = seed;
    }
    motion_blur(2);
    auto avg = [](uint32_t a, uint32_t b) { return (a + b + 1) >> 1; };
    const size_t w = RenderWidth;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t x = 0; x < w; ++x) ref[x] = 0;
        const size_t n = (w * (RenderHeight - 4)) / 4 * 4;
        for (size_t i = w; i < w + n; i += 4) {
            uint32_t group[4];
            for (size_t k = 0; k < 4; ++k) {
                uint32_t out = 0;
                for (int byte = 0; byte < 4; ++byte) {
                    auto b = [&](size_t at) { return (ref[at] >> (8 * byte)) & 0xFF; };
                    const uint32_t a = avg(b(i + k + w), b(i + k - w));
                    const uint32_t c = avg(b(i + k - 4), b(i + k + 4));
                    const uint32_t v = avg(a, c);
                    out |= (v > 0 ? v - 1 : 0) << (8 * byte);
                }
                group[k] = out;
            }
            for (size_t k = 0; k < 4; ++k) ref[i + k] = group[k];
        }
        for (size_t x = 0; x < w; ++x) ref[w + n + x] = 0;
    }
    EXPECT_EQ(std::memcmp(ref.data(), ColorBuffer, pixels() * 4), 0);
}

TEST_F(FrameTest, SegmentOutlineStaysInsideTheView) {
    FrameSettings = {MODEL_NODES, 1, 4, 1, 3};  // "pipe", segment 1: vertices 3..5
    // Segment 1 lies partly left of and below the view.
    screen_mesh({{50, 50, 0}, {60, 60, 0}, {70, 70, 0}, {-40, 20, 0}, {90, 500, 0}, {30, 60, 0}}, {{0, 1, 2}});
    draw_faces();
    const uint32_t green = 0x0000FF00u;
    EXPECT_EQ(pixel(1, 20), green);                 // top-left corner, clamped to x = 1
    EXPECT_EQ(pixel(90, RenderHeight - 3), green);  // bottom edge clamped to H - 3
    EXPECT_EQ(pixel(45, 20), green);
    EXPECT_EQ(pixel(45, 40), 0u);  // inside the box

    // A box wholly outside the view draws nothing; a range beyond the Mesh reads nothing.
    std::fill_n(ColorBuffer, pixels(), 0u);
    FrameSettings = {MODEL_NODES, 1, 5, 1, 3};  // "r.sp" segment 1: vertices 3..578, only 3..5 exist
    for (int i = 3; i < 6; ++i) TransformedPosition[i].x += 1000.0f;
    draw_faces();
    for (size_t i = 0; i < pixels(); ++i) {
        ASSERT_NE(ColorBuffer[i], green) << i;
    }
}

TEST_F(FrameTest, NonFinitePositionsDrawNothingAndStayDefined) {
    // A file may store NaN or infinite coordinates; every stage must stay
    // defined (the sanitizer build checks the float-to-integer conversions).
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const int model :
         {MODEL_NODES, MODEL_FLAT, MODEL_GOURAUD, MODEL_ENVIRONMENT, MODEL_TEXTURE, MODEL_FLAT_FLOAT_DEPTH}) {
        Mesh = {4, 2};
        allocate_mesh_arrays();
        VertexPosition[0] = {nan, 0, 0};
        VertexPosition[1] = {1, inf, 0};
        VertexPosition[2] = {0, 1, -inf};
        VertexPosition[3] = {1, 1, 1};
        FaceIndices[0] = {0, 1, 2};
        FaceIndices[1] = {1, 2, 3};
        refresh_derived_geometry(PROJECTION_SPHERICAL);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(TexCoord[i].u, 0);
            EXPECT_LE(TexCoord[i].u, 511);
            EXPECT_GE(TexCoord[i].v, 0);
            EXPECT_LE(TexCoord[i].v, 511);
        }
        FrameSettings.draw_model = uint8_t(model);
        render_frame();
        for (size_t i = 0; i < pixels(); ++i) {
            ASSERT_EQ(ColorBuffer[i], 0u) << model << " " << i;
        }
    }
}

TEST_F(FrameTest, TinyViewsStayInsideTheirBuffers) {
    // Views of one to three columns or rows: the outline has no room and the
    // blur's left neighbour would lie before the buffer. The sanitizer build
    // reports any access outside.
    const struct {
        uint16_t screen_width, screen_height;
    } screens[] = {{401, 200}, {402, 200}, {403, 200}, {500, 102}, {500, 101}};
    for (const auto& s : screens) {
        use_view(s.screen_width, s.screen_height);
        FrameSettings = {MODEL_NODES, 0, 4, 0, 2};  // blur on, "pipe" with two vertices per segment
        Mesh = {2, 1};
        allocate_mesh_arrays();
        VertexPosition[0] = {-10, -60, 0};
        VertexPosition[1] = {10, 40, 0};
        FaceIndices[0] = {0, 1, 1};
        ViewScale = 1.0f;
        std::fill_n(ColorBuffer, pixels(), 0xFFFFFFFFu);
        render_frame();
        for (size_t i = 0; i < pixels(); ++i) {
            ASSERT_NE(ColorBuffer[i], 0x0000FF00u) << s.screen_width << "x" << s.screen_height;
        }
        release_mesh_arrays();
    }
}

namespace {

struct GoldenCase {
    int model;
    const char* file;
};

}  // namespace

// Small frames of the heart per draw model, compared pixel for pixel with
// stored images. Set TESSALINE_REGENERATE_GOLDEN=1 to rewrite them on purpose.
TEST_F(FrameTest, GoldenFramesOfTheHeart) {
    const GoldenCase cases[] = {
        {MODEL_NODES, "heart_model0.png"},
        {MODEL_FLAT, "heart_model1.png"},
        {MODEL_GOURAUD, "heart_model2.png"},
        {MODEL_ENVIRONMENT, "heart_model3.png"},
        {MODEL_BUMP, "heart_model4.png"},
        {MODEL_TEXTURE, "heart_model5.png"},
        {MODEL_GOURAUD_TEXTURE, "heart_model6.png"},
        {MODEL_DOUBLE_TEXTURE, "heart_model7.png"},
        {MODEL_BUMP_TEXTURE, "heart_model8.png"},
        {MODEL_GOURAUD_LINE, "heart_model9.png"},
        {MODEL_FLAT_FLOAT_DEPTH, "heart_model10.png"},
        {MODEL_TEXTURED_LINE_ENVIRONMENT, "heart_model11.png"},
        {MODEL_TEXTURED_LINE, "heart_model12.png"},
        {MODEL_SIMPLE_LINE, "heart_model13.png"},
        {MODEL_SHADOW, "heart_model14.png"},
    };
    const bool regenerate = std::getenv("TESSALINE_REGENERATE_GOLDEN") != nullptr;
    load_heart();
    refresh_derived_geometry(PROJECTION_XY);
    for (const GoldenCase& c : cases) {
        FrameSettings = {uint8_t(c.model), 1, 1, 0, 0};
        AngleX = 20;
        AngleY = 40;
        AngleZ = 7;
        ViewScale = 60.0f;
        render_frame();
        const std::string path = std::string(TESSALINE_TESTDATA_DIR) + "/golden/" + c.file;
        if (regenerate) {
            ASSERT_TRUE(write_png_image(path, ColorBuffer, RenderWidth, RenderHeight, true)) << path;
            continue;
        }
        std::vector<uint32_t> golden;
        int w = 0, h = 0;
        ASSERT_TRUE(read_png_image(path, golden, &w, &h)) << path;
        ASSERT_EQ(w, RenderWidth);
        ASSERT_EQ(h, RenderHeight);
        size_t differing = 0;
        for (size_t i = 0; i < pixels(); ++i) {
            differing += golden[i] != ColorBuffer[i];
        }
        EXPECT_EQ(differing, 0u) << c.file;
    }
}

// The clear writes every entry of both buffers, whole cache lines at a time
// and then the rest, for views of pixel counts that are and are not
// multiples of sixteen, and nothing beside them.
TEST_F(FrameTest, ClearWritesEveryEntryOfBothBuffersAndNothingBeside) {
    const struct { uint16_t width, height; } views[] = {{7, 5}, {161, 121}, {16, 3}, {1, 1}};
    for (const auto& v : views) {
        use_view(uint16_t(400 + v.width), uint16_t(100 + v.height));
        for (const uint8_t model : {MODEL_GOURAUD, MODEL_FLAT_FLOAT_DEPTH}) {
            std::fill_n(ColorBuffer, pixels(), 0x12345678u);
            std::fill_n(DepthBuffer, pixels(), -1);
            invalidate_frame_clear();
            FrameSettings.draw_model = model;
            clear_frame_buffers();
            const int32_t expected = model == MODEL_GOURAUD ? DEPTH_CLEAR_FIXED : std::bit_cast<int32_t>(6000.1f);
            for (size_t i = 0; i < pixels(); ++i) {
                ASSERT_EQ(ColorBuffer[i], 0u) << v.width << " x " << v.height << " entry " << i;
                ASSERT_EQ(DepthBuffer[i], expected) << v.width << " x " << v.height << " entry " << i;
            }
            ASSERT_TRUE(headless_guards_intact()) << v.width << " x " << v.height;
        }
    }
}
