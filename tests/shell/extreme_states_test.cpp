// States a user reaches by holding keys down: each key press is one message
// of the frame loop, taken between two frames and handed to the window
// procedure, as the auto-repeat of a held key delivers it. After every step
// the frame must be sound: nothing written beside a per-pixel buffer, finite
// screen positions, and the view still usable once the user comes back.
//
// The suites named Long* repeat the same scripts for many thousands of
// frames; ctest gives them the label "long", which `make test` leaves out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "editing/mesh_editor.h"
#include "maps/lights.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F1 = 0x70;     // "mot. blur"
constexpr uint16_t KEY_F2 = 0x71;     // "cur object"
constexpr uint16_t KEY_F3 = 0x72;     // "zoom in"
constexpr uint16_t KEY_F4 = 0x73;     // "zoom out"
constexpr uint16_t KEY_TAB = 0x09;    // "ran. light"
constexpr uint16_t KEY_D = 0x44;      // "do displ."
constexpr uint16_t KEY_SPACE = 0x20;  // "dr. model"
constexpr uint16_t KEY_T = 0x54;      // "do triang."
constexpr uint16_t KEY_U = 0x55;      // "rand. shd."
constexpr uint16_t KEY_V = 0x56;      // "edit mesh."

class ExtremeStateTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (int i = 0; i < PANEL_ITEM_COUNT; ++i) initial_values[i] = PanelItems[i].value;
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(idle_frames(1));
    }

    // Runs the frame loop over the script; it ends one frame after the last
    // event, so the state each event left has been drawn.
    void run(const std::vector<ScriptedEvent>& script) {
        headless_script(script);
        headless_auto_quit_after(1);
        ASSERT_EQ(frame_loop(), 99);
    }
    void hold(uint16_t key, int presses) { run(std::vector<ScriptedEvent>(size_t(presses), {0, key_event(key)})); }
    // Frames without any message in between.
    void idle_frames(int frames) {
        headless_script({});
        headless_auto_quit_after(frames);
        ASSERT_EQ(frame_loop(), 99);
    }

    // The frame just drawn: guard bands intact, every screen position and
    // the frame matrix finite. Counts the lit view pixels, which also reads
    // every pixel of the ColorBuffer (a memory checker reports any of them
    // that was never written).
    int expect_sound_frame(const char* what) {
        EXPECT_TRUE(headless_guards_intact()) << what;
        int bad = 0;
        for (int i = 0; i < Mesh.vertex_count; ++i) {
            const Vec3& p = TransformedPosition[i];
            bad += !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        EXPECT_EQ(bad, 0) << what << ": screen positions not finite";
        for (const auto& row : FrameMatrix.m) {
            for (float e : row) EXPECT_TRUE(std::isfinite(e)) << what;
        }
        int lit = 0;
        const size_t pixels = size_t(RenderWidth) * RenderHeight;
        for (size_t i = 0; i < pixels; ++i) lit += ColorBuffer[i] != 0;
        return lit;
    }

    // One frame of every draw model, ending at the model it started from.
    void every_draw_model(const char* what) {
        for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
            ASSERT_NO_FATAL_FAILURE(hold(KEY_SPACE, 1));
            expect_sound_frame(what);
        }
    }

    float largest_screen_coordinate() const {
        float m = 0.0f;
        for (int i = 0; i < Mesh.vertex_count; ++i) {
            m = std::max({m, std::fabs(TransformedPosition[i].x), std::fabs(TransformedPosition[i].y)});
        }
        return m;
    }

    uint8_t initial_values[PANEL_ITEM_COUNT];

    void zoom_in_far_then_back(int presses);
    void zoom_out_to_zero_then_edit_and_subdivide();
    void blur_frames(int frames);
    void new_shadows_and_lights(int presses);
};

// Zooming in as far as the keys go (they stop where the farthest vertex
// would leave the 16-bit screen range), every draw model there, then on for
// the given number of presses; a scale past that range, as no key reaches
// it, still draws soundly; zooming out again brings the object back into
// view in as many presses as zooming in took.
void ExtremeStateTest::zoom_in_far_then_back(int presses) {
    const int lit_at_start = expect_sound_frame("start");
    ASSERT_GT(lit_at_start, 0);
    const float start_scale = ViewScale;
    int taken = 0;
    for (int in = 0; in < presses; in += 100) {
        const float before = ViewScale;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 100));
        taken += int(std::lround(std::log(ViewScale / before) / std::log(1.2)));
        EXPECT_GT(expect_sound_frame("zoomed in"), 0) << in;
        ASSERT_LE(largest_screen_coordinate(), 32767.0f) << in;
    }
    every_draw_model("zoomed in far");

    const float largest = ViewScale;
    const float past = 40000.0f / largest_screen_coordinate() * largest;
    ViewScale = past;
    ASSERT_NO_FATAL_FAILURE(idle_frames(1));
    ASSERT_GT(largest_screen_coordinate(), 32767.0f);
    expect_sound_frame("past 32767");
    every_draw_model("past 32767");
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 1));
    EXPECT_EQ(ViewScale, past) << "no step further out of range";
    ViewScale = largest;

    int out = 0;
    while (ViewScale > start_scale && out < 2 * presses) {
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
        ++out;
    }
    ASSERT_LE(ViewScale, start_scale);
    EXPECT_LE(out, taken);
    EXPECT_GT(expect_sound_frame("zoomed back"), 0) << "the object is in view again";
}

// Zooming out until ViewScale stops shrinking, then a vertex drag released
// over its marker (which cannot be mapped back and moves nothing) and a
// subdivision of the mesh that the frame shows in one point. Rounded to
// nearest, 0.8 times the second-smallest subnormal float rounds back to it,
// so the scale comes to rest there rather than at 0; the frame matrix is
// singular all the same, its determinant underflowing to 0.
void ExtremeStateTest::zoom_out_to_zero_then_edit_and_subdivide() {
    int out = 0;
    float last = 0.0f;
    while (ViewScale != last && out < 2000) {
        last = ViewScale;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
        ++out;
    }
    ASSERT_LT(ViewScale, 1e-44f);
    ASSERT_GE(ViewScale, 0.0f);
    expect_sound_frame("scale 0");
    every_draw_model("scale 0");

    ASSERT_NO_FATAL_FAILURE(hold(KEY_V, 1));  // "vert"
    ASSERT_EQ(panel_value(ITEM_EDIT_MESH), EDIT_VERTEX);
    const std::vector<Vec3> before(VertexPosition, VertexPosition + Mesh.vertex_count);
    // Every vertex is shown at the centre of the view, under one marker.
    const int16_t x = int16_t(ScreenCenter.x), y = int16_t(ScreenCenter.y + TITLE_STRIP_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(run({{0, mouse_event(EventKind::left_down, x, y)},
                                 {0, mouse_event(EventKind::mouse_move, int16_t(x + 20), int16_t(y + 10))},
                                 {0, mouse_event(EventKind::left_up, int16_t(x + 1), y)}}));
    EXPECT_EQ(std::memcmp(before.data(), VertexPosition, before.size() * sizeof(Vec3)), 0);
    EXPECT_FALSE(drag_in_progress());
    expect_sound_frame("edit release at scale 0");
    ASSERT_NO_FATAL_FAILURE(hold(KEY_V, 3));  // back to "off"

    const uint16_t faces = Mesh.face_count;
    ASSERT_NO_FATAL_FAILURE(hold(KEY_T, 1));
    EXPECT_EQ(Mesh.face_count, 4 * faces) << "every face lies in view, at the centre";
    expect_sound_frame("subdivided at scale 0");
    every_draw_model("subdivided at scale 0");
}

void ExtremeStateTest::blur_frames(int frames) {
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F1, 1));
    ASSERT_EQ(panel_value(ITEM_MOTION_BLUR), 0);  // "on"
    // The float-depth model and the shadow model, which draws over the whole view.
    for (DrawModelId model : {MODEL_SHADOW, MODEL_FLAT_FLOAT_DEPTH, MODEL_GOURAUD}) {
        PanelItems[ITEM_DRAW_MODEL].value = uint8_t(model);
        ASSERT_NO_FATAL_FAILURE(idle_frames(frames));
        EXPECT_GT(expect_sound_frame("blurred"), 0) << model;
        // The blur clears the first row and the rows at the bottom each frame.
        for (int x = 0; x < RenderWidth; ++x) {
            EXPECT_EQ(ColorBuffer[x], 0u) << model;
        }
    }
}

void ExtremeStateTest::new_shadows_and_lights(int presses) {
    ASSERT_EQ(panel_value(ITEM_DRAW_MODEL), MODEL_SHADOW);
    for (int done = 0; done < presses; done += 50) {
        ASSERT_NO_FATAL_FAILURE(hold(KEY_U, 50));
        EXPECT_GT(expect_sound_frame("rand. shd."), 0);
        const Vec4 p = ShadowPlane;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w));
        ASSERT_NO_FATAL_FAILURE(hold(KEY_TAB, 50));
        EXPECT_GT(expect_sound_frame("ran. light"), 0);
        for (const Light& light : Lights) {
            const Vec3& d = light.direction;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_TRUE(length == 0.0f || std::fabs(length - 1.0f) < 1e-5f) << length;
        }
    }
    every_draw_model("after new shadows and lights");
}

}  // namespace

TEST_F(ExtremeStateTest, ZoomInAsFarAsTheKeysGoAndBack) {
    zoom_in_far_then_back(500);
}

// The last step is the one at which the farthest vertex still lands inside
// the 16-bit screen range in every pose; the next is refused, and F4 takes
// the usual step back.
TEST_F(ExtremeStateTest, ZoomInStopsAtTheLastStepInsideTheSixteenBitRange) {
    double reach = 0.0;
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        reach = std::max(reach, std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z));
    }
    const double room = 32767.0 - std::max(ScreenCenter.x, ScreenCenter.y);
    const float start_scale = ViewScale;
    int taken = 0;
    for (int i = 0; i < 200; ++i) {
        const float before = ViewScale;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 1));
        taken += ViewScale != before;
    }
    EXPECT_LE(double(ViewScale) * reach, room);
    EXPECT_GT(double(ViewScale * 1.2f) * reach, room - 1.0) << "one more step would have stayed inside";
    EXPECT_LT(taken, 200) << "zooming in stopped";
    // Every vertex lands inside in every pose about the turning axis.
    for (int frame = 0; frame < 256; frame += 8) {
        ASSERT_NO_FATAL_FAILURE(idle_frames(8));
        ASSERT_LE(largest_screen_coordinate(), 32767.0f) << frame;
    }
    const float largest = ViewScale;
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
    EXPECT_EQ(ViewScale, largest * 0.8f);
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, taken - 1));
    EXPECT_LE(ViewScale, start_scale);
    EXPECT_GT(expect_sound_frame("zoomed back"), 0);

    // A scale set beyond the range (no key gets there) is never enlarged.
    ViewScale = 1e37f;
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 1));
    EXPECT_EQ(ViewScale, 1e37f);
    expect_sound_frame("largest scale");
    ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
    EXPECT_EQ(ViewScale, 1e37f * 0.8f);
}

TEST_F(ExtremeStateTest, ZoomOutToZeroThenEditAndSubdivide) {
    zoom_out_to_zero_then_edit_and_subdivide();
}

TEST_F(ExtremeStateTest, MotionBlurForHundredsOfFrames) {
    blur_frames(300);
}

TEST_F(ExtremeStateTest, NewShadowsAndLightsHundredsOfTimes) {
    new_shadows_and_lights(200);
}

// Every object the panel offers (the file, the heart, the tetrahedron and
// the three surfaces), each in every draw model.
TEST_F(ExtremeStateTest, EveryDrawModelAtEveryObject) {
    for (int object = 0; object < 6; ++object) {
        ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), object);
        EXPECT_GT(expect_sound_frame("object"), 0) << object;
        every_draw_model("object");
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F2, 1));
    }
    EXPECT_EQ(panel_value(ITEM_CURRENT_OBJECT), 0);
}

// At the largest scale the commands that make the Mesh from the screen
// positions (a subdivision) or move it along its normals (a displacement)
// leave it finite and in canonical form; zooming out brings it back.
TEST_F(ExtremeStateTest, SubdivideAndDisplaceAtTheLargestScale) {
    float last = 0.0f;
    while (ViewScale != last) {
        last = ViewScale;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 50));
    }
    ASSERT_NO_FATAL_FAILURE(hold(KEY_T, 1));
    ASSERT_NO_FATAL_FAILURE(hold(KEY_D, 1));
    expect_sound_frame("largest scale, subdivided and displaced");
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        ASSERT_TRUE(std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 1.0f && std::fabs(p.z) <= 1.0f) << i;
    }
    while (ViewScale > 200.0f) {
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
    }
    EXPECT_GT(expect_sound_frame("zoomed back"), 0);
}

// A vertex dragged while the scale is tiny moves far in model space (the
// drag is divided by the scale); zooming in as far as the keys go must still
// leave every screen position finite.
TEST_F(ExtremeStateTest, DragAtATinyScaleThenZoomInAsFarAsItGoes) {
    while (ViewScale > 1e-10f) {
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F4, 1));
    }
    ASSERT_NO_FATAL_FAILURE(hold(KEY_V, 1));  // "vert"
    const int16_t x = int16_t(ScreenCenter.x), y = int16_t(ScreenCenter.y + TITLE_STRIP_HEIGHT);
    const std::vector<Vec3> before(VertexPosition, VertexPosition + Mesh.vertex_count);
    ASSERT_NO_FATAL_FAILURE(run({{0, mouse_event(EventKind::left_down, x, y)},
                                 {0, mouse_event(EventKind::mouse_move, int16_t(x + 100), int16_t(y + 50))},
                                 {0, mouse_event(EventKind::left_up, int16_t(x + 100), int16_t(y + 50))}}));
    ASSERT_NE(std::memcmp(before.data(), VertexPosition, before.size() * sizeof(Vec3)), 0) << "a vertex moved";
    ASSERT_NO_FATAL_FAILURE(hold(KEY_V, 3));  // "off"
    float last = 0.0f;
    while (ViewScale != last) {
        last = ViewScale;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F3, 20));
    }
    expect_sound_frame("zoomed in after the drag");
    every_draw_model("zoomed in after the drag");
    ASSERT_NO_FATAL_FAILURE(hold(KEY_T, 1));
    expect_sound_frame("subdivided there");
}

// Every panel key held for sixty presses in turn, "save obj." writing into
// a scratch directory; sixty is a multiple of every item's value count but
// "rand. shd.", so the items come back to where they started.
TEST_F(ExtremeStateTest, EveryPanelKeyHeldDown) {
    const std::filesystem::path old_dir = std::filesystem::current_path();
    const std::filesystem::path name = make_scratch_directory("tessaline-keys-");
    std::filesystem::current_path(name);
    for (int i = 0; i < PANEL_ITEM_COUNT; ++i) {
        const PanelItem& item = PanelItems[i];
        ASSERT_NO_FATAL_FAILURE(hold(item.key, 60));
        expect_sound_frame(item.label);
        if (i != ITEM_RANDOM_SHADOW) {
            EXPECT_EQ(item.value, initial_values[i]) << item.label;
        }
    }
    EXPECT_TRUE(std::filesystem::exists("object.asc") && std::filesystem::exists("object.3ds"));
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(name);
}

using LongExtremeStateTest = ExtremeStateTest;

TEST_F(LongExtremeStateTest, ZoomInForThousandsOfPresses) {
    zoom_in_far_then_back(3000);
}

TEST_F(LongExtremeStateTest, MotionBlurForThousandsOfFrames) {
    blur_frames(5000);
}

TEST_F(LongExtremeStateTest, NewShadowsAndLightsThousandsOfTimes) {
    new_shadows_and_lights(1000);
}

// The guard bands the checks above rely on see a write one pixel before or
// past a per-pixel buffer, and a block released with a damaged band.
TEST_F(ExtremeStateTest, GuardBandsSeeWritesBesideTheBuffers) {
    EXPECT_TRUE(headless_guards_intact());
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    for (uint32_t* p : {ColorBuffer - 1, ColorBuffer + pixels, reinterpret_cast<uint32_t*>(DepthBuffer + pixels)}) {
        const uint32_t kept = *p;
        *p = 0;
        EXPECT_FALSE(headless_guards_intact());
        *p = kept;
        EXPECT_TRUE(headless_guards_intact());
    }
    ShadowBuffer[pixels] = 0;
    release_view_buffers();
    EXPECT_FALSE(headless_guards_intact());
    release_mesh_arrays();  // what shutting down would have released
}
