// The frame clear writes only the rectangle the frame before may have drawn
// into. Every frame here is compared, color and depth, with the same frame
// drawn after a whole clear, and the recorded rectangle is checked to hold
// every pixel a frame changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editing/mesh_editor.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "raster/simple_line.h"
#include "shell/gallery.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"
#include "view_fixture.h"

namespace {

struct Buffers {
    std::vector<uint32_t> color;
    std::vector<int32_t> depth;
};

class FrameClearTest : public ViewTest {
  protected:
    void SetUp() override {
        use_view(560, 220);  // a 160 x 120 view
        FrameSettings = {MODEL_GOURAUD, 1, 1, 0, 0};
        AngleX = 20;
        AngleY = 40;
        AngleZ = 7;
        clear_drag_state();
    }

    void TearDown() override {
        clear_drag_state();
        release_mesh_arrays();
        release_view_buffers();
    }

    size_t pixels() const { return size_t(RenderWidth) * RenderHeight; }

    Buffers snapshot() const {
        return {std::vector<uint32_t>(ColorBuffer, ColorBuffer + pixels()),
                std::vector<int32_t>(DepthBuffer, DepthBuffer + pixels())};
    }

    // The frame of the current state after a whole clear. Leaves the buffers
    // as that frame drew them.
    Buffers whole_clear_frame() {
        invalidate_frame_clear();
        render_frame();
        return snapshot();
    }

    static size_t differing(const Buffers& a, const Buffers& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.color.size(); ++i) n += a.color[i] != b.color[i] || a.depth[i] != b.depth[i];
        return n;
    }

    // Outside the recorded rectangle both buffers hold the clear values.
    void expect_clear_outside_written(const std::string& what) const {
        if (!FrameClear.valid) return;
        const PixelRect r = FrameClear.written;
        ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= RenderWidth && r.y1 <= RenderHeight) << what;
        size_t stray = 0;
        for (int y = 0; y < RenderHeight; ++y) {
            for (int x = 0; x < RenderWidth; ++x) {
                if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) continue;
                const size_t i = size_t(y) * RenderWidth + x;
                stray += ColorBuffer[i] != 0 || DepthBuffer[i] != FrameClear.depth_value;
            }
        }
        EXPECT_EQ(stray, 0u) << what;
    }

    // One frame as the frame loop draws it, against the whole-clear frame.
    void expect_frame_as_after_a_whole_clear(const std::string& what) {
        render_frame();
        expect_clear_outside_written(what);
        const Buffers drawn = snapshot();
        const Buffers wanted = whole_clear_frame();
        EXPECT_EQ(differing(drawn, wanted), 0u) << what;
    }
};

struct Step {
    const char* what;
    std::function<void()> change;
    bool compare;  // false for a blurring frame, which depends on the one before
};

}  // namespace

// Frames in a row, each changing what the frame before drew: every draw
// model after every other, the depth kind 1 -> 10 -> 1, the floor of the
// shadow model and the frame after it, a mesh that shrinks and one a drag
// carries away, blur on and off, and the writers outside the frame: new
// buffers, the editor's markers and the gallery's restored image.
TEST_F(FrameClearTest, EveryFrameEqualsTheFrameAfterAWholeClear) {
    load_heart();
    refresh_derived_geometry(PROJECTION_XY);
    ViewScale = 60.0f;
    auto model = [](int m) { return [m] { FrameSettings.draw_model = uint8_t(m); }; };
    std::vector<Step> steps = {
        {"Gouraud", model(MODEL_GOURAUD), true},
        {"flat, turned", [] { FrameSettings.draw_model = MODEL_FLAT; AngleY = 100; }, true},
        {"float depth", model(MODEL_FLAT_FLOAT_DEPTH), true},
        {"fixed depth again", model(MODEL_FLAT), true},
        {"shadow floor", model(MODEL_SHADOW), true},
        {"after the floor", model(MODEL_GOURAUD), true},
        {"smaller", [] { ViewScale = 20.0f; }, true},
        {"larger", [] { ViewScale = 70.0f; }, true},
        {"dragged far right", [] { DragVertex = 3; DragStart = {0, 0}; DragCurrent = {75, 50}; }, true},
        {"drag over", [] { clear_drag_state(); }, true},
        {"moved out of the old rectangle", [] { ViewScale = 15.0f; DragVertex = 1; DragCurrent = {-60, -45}; }, true},
        {"drag over again", [] { clear_drag_state(); ViewScale = 60.0f; }, true},
        {"blurring", [] { FrameSettings.motion_blur = 0; }, false},
        {"clearing after the blur", [] { FrameSettings.motion_blur = 1; }, true},
        {"new buffers of the same size", [this] { use_view(560, 220); }, true},
        {"vertex markers over the frame", [] { draw_edit_markers(EDIT_VERTEX); }, true},
        {"the gallery's kept image of a larger frame", [] {
             ViewScale = 20.0f;
             GallerySheet sheet;
             ASSERT_TRUE(render_current_gallery(sheet));
         }, true},
    };
    for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
        steps.push_back({DrawModels[m].name, model(m), true});
        steps.push_back({"the same, turned", [] { AngleY = (AngleY + 37) % 256; }, true});
    }
    for (int m = DRAW_MODEL_COUNT - 1; m >= 0; --m) steps.push_back({DrawModels[m].name, model(m), true});

    render_frame();
    for (const Step& s : steps) {
        s.change();
        if (s.compare) {
            expect_frame_as_after_a_whole_clear(s.what);
        } else {
            render_frame();
        }
    }
}

// Random large triangles, many reaching outside the view, in a view tall
// enough for the rounded x slopes of the bump-and-texture model to carry a
// row end past its vertices: whatever a frame writes lies in the recorded
// rectangle, for every draw model.
TEST_F(FrameClearTest, WrittenPixelsLieInTheRecordedRectangle) {
    use_view(400 + 240, 100 + 900);
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> x(-200.0f, 200.0f), y(-520.0f, 520.0f), z(-100.0f, 100.0f);
    ViewScale = 1.0f;
    AngleX = AngleY = AngleZ = 0;
    for (int round = 0; round < 12; ++round) {
        const int n = 30;
        Mesh = {uint16_t(n), uint16_t(n - 2)};
        allocate_mesh_arrays();
        for (int i = 0; i < n; ++i) VertexPosition[i] = {x(random), y(random), z(random)};
        for (int f = 0; f < n - 2; ++f) FaceIndices[f] = {uint16_t(f), uint16_t(f + 1), uint16_t(f + 2)};
        const std::vector<Vec3> positions(VertexPosition, VertexPosition + n);
        refresh_derived_geometry(PROJECTION_XY);
        // Back to screen sizes, which the derived geometry scaled into the unit range.
        std::copy(positions.begin(), positions.end(), VertexPosition);
        for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
            FrameSettings.draw_model = uint8_t(m);
            expect_frame_as_after_a_whole_clear(std::string(DrawModels[m].name) + " round " + std::to_string(round));
        }
        release_mesh_arrays();
    }
}

// A tall, nearly vertical long edge whose rounded x slope (-1/256 pixel per
// row where the exact one is -0.58) carries the bump-and-texture model's row
// ends two pixels left of every vertex by the last rows: the recorded
// rectangle reaches there too, and the next frame clears them.
TEST_F(FrameClearTest, RoundedXSlopesReachPastTheVerticesAndAreCleared) {
    use_view(400 + 240, 100 + 900);  // centre (120, 450)
    Mesh = {3, 1};
    allocate_mesh_arrays();
    FaceIndices[0] = {0, 1, 2};
    refresh_derived_geometry(PROJECTION_XY);
    // Screen points (100, 0), (140, 440), (98, 880): set after the derived
    // geometry, which would scale them into the unit range.
    VertexPosition[0] = {-20, -450, 0};
    VertexPosition[1] = {20, -10, 0};
    VertexPosition[2] = {-22, 430, 0};
    ViewScale = 1.0f;
    AngleX = AngleY = AngleZ = 0;
    FrameSettings.draw_model = MODEL_BUMP_TEXTURE;
    render_frame();
    int leftmost = RenderWidth;
    for (int y = 0; y < RenderHeight; ++y) {
        for (int x = 0; x < RenderWidth; ++x) {
            if (ColorBuffer[size_t(y) * RenderWidth + x] != 0) leftmost = std::min(leftmost, x);
        }
    }
    ASSERT_LT(leftmost, 98);  // the case shows what it is about
    expect_clear_outside_written("rounded x slope");
    VertexPosition[0].x = VertexPosition[1].x = VertexPosition[2].x = 50.0f;  // nothing drawn
    expect_frame_as_after_a_whole_clear("the frame after");
}

// Views of one to a few columns or rows, and one whose rows are not a whole
// number of cache lines: the rectangle is clamped to the view, the bursts'
// first cache line lies past the end of a short row, and nothing outside the
// buffers is written (the headless guards and the sanitizer build check).
TEST_F(FrameClearTest, SmallAndOddViewsStayInsideTheirBuffers) {
    const struct {
        uint16_t screen_width, screen_height;
    } screens[] = {{401, 101}, {402, 103}, {403, 200}, {500, 102}, {417, 109}, {563, 221}};
    for (const auto& v : screens) {
        use_view(v.screen_width, v.screen_height);
        load_heart();
        refresh_derived_geometry(PROJECTION_XY);
        ViewScale = float(RenderHeight) * 0.6f;
        const std::string what = std::to_string(RenderWidth) + " x " + std::to_string(RenderHeight);
        for (const int m : {MODEL_FLAT, MODEL_BUMP_TEXTURE, MODEL_SIMPLE_LINE, MODEL_FLAT_FLOAT_DEPTH, MODEL_GOURAUD}) {
            FrameSettings.draw_model = uint8_t(m);
            AngleY = (AngleY + 50) % 256;
            expect_frame_as_after_a_whole_clear(what + " model " + std::to_string(m));
            ASSERT_TRUE(headless_guards_intact()) << what;
        }
        release_mesh_arrays();
    }
}

// A segment outline beside a vertex beyond the 16-bit screen range: the
// vertex's rounded point is the -32768 marker, left of the view, while the
// outline is clamped to the right edge. The frame after it, without the
// outline, has none of it left.
TEST_F(FrameClearTest, SegmentOutlineClampedToTheEdgeIsCleared) {
    Mesh = {4, 1};
    allocate_mesh_arrays();
    FaceIndices[0] = {0, 1, 2};
    refresh_derived_geometry(PROJECTION_XY);
    // Set after the derived geometry, which would scale them into the unit range.
    VertexPosition[0] = {-20, -10, 0};
    VertexPosition[1] = {10, 20, 0};
    VertexPosition[2] = {0, -20, 0};
    VertexPosition[3] = {1.0e6f, 0, 0};
    ViewScale = 1.0f;
    AngleX = AngleY = AngleZ = 0;
    FrameSettings = {MODEL_FLAT, 1, 4, 0, 4};  // "pipe", one segment of all four vertices
    render_frame();
    expect_clear_outside_written("outline to the right edge");
    ASSERT_EQ(ColorBuffer[size_t(ScreenCenter.y) * RenderWidth + size_t(ViewClampMax.x)], LINE_COLOR);
    FrameSettings.current_object = 1;  // no outline
    expect_frame_as_after_a_whole_clear("without the outline");
}

// The clear of the rectangle alone, with the clear values elsewhere, after
// each depth kind: both buffers end as a whole clear leaves them.
TEST_F(FrameClearTest, ClearOfTheRectangleLeavesWhatAWholeClearLeaves) {
    const PixelRect rects[] = {{0, 0, 160, 120}, {3, 5, 150, 100}, {0, 7, 160, 9}, {17, 0, 18, 120}, {40, 40, 40, 90}};
    for (const uint8_t m : {MODEL_GOURAUD, MODEL_FLAT_FLOAT_DEPTH}) {
        FrameSettings.draw_model = m;
        for (const PixelRect& r : rects) {
            invalidate_frame_clear();
            clear_frame_buffers();
            const int32_t depth = FrameClear.depth_value;
            for (int yy = r.y0; yy < r.y1; ++yy) {
                for (int xx = r.x0; xx < r.x1; ++xx) {
                    ColorBuffer[size_t(yy) * RenderWidth + xx] = 0xFF123456u;
                    DepthBuffer[size_t(yy) * RenderWidth + xx] = depth - 1;
                }
            }
            mark_frame_written(r);
            clear_frame_buffers();
            for (size_t i = 0; i < pixels(); ++i) {
                ASSERT_EQ(ColorBuffer[i], 0u) << i;
                ASSERT_EQ(DepthBuffer[i], depth) << i;
            }
            ASSERT_TRUE(headless_guards_intact());
        }
    }
}
