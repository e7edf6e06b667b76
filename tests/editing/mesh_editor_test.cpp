/*
 * Drives the mesh editor as a mouse would: draw a frame with markers, press on one, move, draw
 * again, release, then compare the Mesh with what it was. The frame matters to each step, because
 * rendering fills TransformedPosition, the markers are placed from it, and press and release look
 * up the marker under the pointer. The drag itself lives in globals that the press records and the
 * tests move by hand. Results are judged in screen pixels for vertices that should move and bit
 * for bit for those that should not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "editing/mesh_editor.h"
#include "maps/lights.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace {

// A 160 x 120 view (centre (80, 60), ViewScale 60) and a small Mesh of two
// faces sharing the edge 1-2, drawn as the frame loop draws while editing.
class MeshEditorTest : public ::testing::Test {
  protected:
    // Lights and maps are prepared once for the suite; view, angles, drag and Mesh are set again
    // for every test.
    static void SetUpTestSuite() {
        reset_lights();
        build_initial_maps();
    }

    // Some tests call this again in mid-test to get the starting scene back, so it begins by
    // releasing the buffers of the previous call.
    void SetUp() override {
        release_view_buffers();
        headless_reset(560, 220);
        ASSERT_TRUE(set_view_geometry(560, 220));
        ASSERT_TRUE(allocate_view_buffers());
        FrameSettings = {MODEL_FLAT, 1, 1, 0, 0};
        AngleX = 0;
        AngleY = 40;
        AngleZ = 0;
        clear_drag_state();
        Mesh = {4, 2};
        allocate_mesh_arrays();
        const Vec3 model[4] = {{-0.5f, -0.4f, 0.1f}, {0.4f, -0.3f, -0.2f}, {-0.2f, 0.5f, 0.3f}, {0.5f, 0.4f, 0.0f}};
        std::memcpy(VertexPosition, model, sizeof model);
        FaceIndices[0] = {0, 1, 2};
        FaceIndices[1] = {2, 1, 3};
        // The refresh may rewrite VertexPosition, so tests take their reference from positions()
        // afterwards and not from the literals above.
        refresh_derived_geometry(PROJECTION_XY);
    }

    void TearDown() override {
        // Some tests end with a drag still recorded; it must not reach the next one.
        clear_drag_state();
        release_mesh_arrays();
        release_view_buffers();
    }

    // The order counts: markers need the positions this render_frame produces, and the pick buffer
    // is emptied first so that markers of an earlier frame or mode cannot be hit.
    void frame(uint8_t mode) {
        render_frame();
        clear_pick_buffer();
        draw_edit_markers(mode);
    }

    std::vector<Vec3> positions() const { return {VertexPosition, VertexPosition + Mesh.vertex_count}; }
    std::vector<Vec3> shown() const { return {TransformedPosition, TransformedPosition + Mesh.vertex_count}; }

    // Halves go to the even neighbour in the default rounding mode: 4.5 becomes 4 and 5.5 becomes
    // 6.
    static int rounded(float v) { return int(std::nearbyint(v)); }
    uint32_t color(int x, int y) const { return ColorBuffer[size_t(y) * RenderWidth + x]; }

    // Press at the marker centre (x, y), move by (dx, dy), draw a frame,
    // release at (rx, ry).
    void drag(uint8_t mode, int x, int y, int dx, int dy, int rx, int ry) {
        frame(mode);
        edit_press(mode, x, y);
        // Inside a helper this assertion ends only drag(), not the calling test.
        ASSERT_TRUE(drag_in_progress());
        DragCurrent = {int16_t(x + dx), int16_t(y + dy)};
        // This second frame shows the element at its dragged place, so the release can find the
        // moved marker there.
        frame(mode);
        edit_release(mode, rx, ry);
        // Without this the next projected() would still be drawn with the drag applied.
        clear_drag_state();
    }

    // Where the current model positions land on screen (no drag shown).
    std::vector<Vec3> projected() {
        frame(EDIT_OFF);
        return shown();
    }
};

// Compares bits, so even a harmless rounding difference counts as a write.
bool same(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// The new place goes from screen to model space and back through float arithmetic, hence a
// tolerance of 0.002 pixel instead of equality.
void expect_moved_by(const Vec3& before, const Vec3& after, float dx, float dy) {
    EXPECT_NEAR(after.x, before.x + dx, 2e-3f);
    EXPECT_NEAR(after.y, before.y + dy, 2e-3f);
    EXPECT_NEAR(after.z, before.z, 2e-3f);  // the screen depth is kept
}

}  // namespace

// The limits apply to the rounded centre: 4.5 rounds to 4 and gets no marker, while 115.4 rounds
// to 115 and does. The outermost centres, 5 and 155, cover columns 2 to 7 and 152 to 157, so an
// accepted marker is never cut off.
TEST_F(MeshEditorTest, MarkersOnlyWellInsideTheView) {
    // W = 160, H = 120: a centre must satisfy 4 < x < 156 and 4 < y < 116.
    const struct {
        float x, y;
        bool marked;
    } cases[] = {
        {4.0f, 50.0f, false},  {5.0f, 50.0f, true}, {156.0f, 50.0f, false}, {155.0f, 50.0f, true},
        {4.5f, 50.0f, false},  {5.5f, 50.0f, true}, {50.0f, 4.0f, false},   {50.0f, 116.0f, false},
        {50.0f, 115.4f, true}, {NAN, 50.0f, false}, {-1e9f, 50.0f, false},
    };
    for (const auto& c : cases) {
        // Written directly, with no render_frame afterwards, which would replace it by the
        // projected model.
        TransformedPosition[0] = {c.x, c.y, 0};
        // The other vertices lie far outside, so all yellow pixels belong to vertex 0.
        for (int i = 1; i < 4; ++i) TransformedPosition[i] = {-100, -100, 0};
        std::fill_n(ColorBuffer, size_t(RenderWidth) * RenderHeight, 0u);
        clear_pick_buffer();
        draw_edit_markers(EDIT_VERTEX);
        int yellow = 0;
        for (size_t p = 0; p < size_t(RenderWidth) * RenderHeight; ++p) yellow += ColorBuffer[p] == MARKER_COLOR;
        EXPECT_EQ(yellow, c.marked ? 36 : 0) << c.x << ", " << c.y;
        if (c.marked) {
            // 6 x 6 from x - 3 to x + 2 around the rounded centre.
            const int x = rounded(c.x), y = rounded(c.y);
            EXPECT_EQ(color(x - 3, y - 3), MARKER_COLOR);
            EXPECT_EQ(color(x + 2, y + 2), MARKER_COLOR);
            EXPECT_NE(color(x + 3, y), MARKER_COLOR);
            EXPECT_NE(color(x, y - 4), MARKER_COLOR);
            // Vertex 0 is told apart from an empty pixel: a press picks it.
            edit_press(EDIT_VERTEX, x + 2, y - 3);
            // The vertex is recorded as its index plus one, which leaves 0 to mean that no vertex
            // is dragged.
            EXPECT_EQ(DragVertex, 1);
            EXPECT_EQ(DragStart.x, x + 2);
            EXPECT_EQ(DragCurrent.y, y - 3);
            clear_drag_state();
        }
        edit_press(EDIT_VERTEX, 1, 1);  // an empty pixel picks nothing
        EXPECT_FALSE(drag_in_progress());
    }
}

TEST_F(MeshEditorTest, FaceAndEdgeMarkersCarryTheirElement) {
    frame(EDIT_FACE);
    const std::vector<Vec3> s = shown();
    const int fx = rounded((s[2].x + s[1].x + s[3].x) / 3.0f), fy = rounded((s[2].y + s[1].y + s[3].y) / 3.0f);
    edit_press(EDIT_FACE, fx, fy);
    EXPECT_EQ(DragFace[0], 2);
    EXPECT_EQ(DragFace[1], 1);
    EXPECT_EQ(DragFace[2], 3);
    clear_drag_state();

    // The shared edge is marked by both faces; the later face's direction wins.
    frame(EDIT_EDGE);
    edit_press(EDIT_EDGE, rounded((s[1].x + s[2].x) / 2.0f), rounded((s[1].y + s[2].y) / 2.0f));
    // Only the first end is stored plus one: edge 2-1 of the second face gives 3 and 1, where 1-2
    // of the first face would have given 2 and 2.
    EXPECT_EQ(DragEdge[0], 2 + 1);
    EXPECT_EQ(DragEdge[1], 1);
    clear_drag_state();
    // Edge (0, 1) has first vertex 0: recorded as 1, still a drag.
    edit_press(EDIT_EDGE, rounded((s[0].x + s[1].x) / 2.0f), rounded((s[0].y + s[1].y) / 2.0f));
    EXPECT_EQ(DragEdge[0], 1);
    EXPECT_EQ(DragEdge[1], 1);
}

// The release point only decides whether the drag is written; the distance comes from DragCurrent.
// Released over vertex 3's marker, vertex 0 still moves by (9, 6) and does not jump there.
TEST_F(MeshEditorTest, VertexReleaseWritesOnlyOverAMarkerInsideTheView) {
    frame(EDIT_VERTEX);
    const std::vector<Vec3> s = shown();
    const int x = rounded(s[0].x), y = rounded(s[0].y);
    const int ox = rounded(s[3].x), oy = rounded(s[3].y);  // another vertex's marker
    const struct {
        const char* where;
        int rx, ry;
        bool writes;
    } cases[] = {
        {"its own moved marker", x + 9, y + 6, true},
        {"another element's marker", ox, oy, true},
        {"an empty pixel", 2, 2, false},
        {"outside the view", -1, y + 6, false},
        {"below the view", x + 9, 120, false},
    };
    for (const auto& c : cases) {
        // Starts each case from the original Mesh, since an earlier case may have written to it.
        // The marker positions taken above stay valid because the scene is rebuilt identically.
        SetUp();
        const std::vector<Vec3> model = positions();
        const std::vector<Vec3> before = projected();
        drag(EDIT_VERTEX, x, y, 9, 6, c.rx, c.ry);
        const std::vector<Vec3> after = projected();
        if (c.writes) {
            expect_moved_by(before[0], after[0], 9, 6);
        } else {
            EXPECT_TRUE(same(VertexPosition[0], model[0])) << c.where;
        }
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)])) << c.where;
        // The fixture's own TearDown follows the last case, so the release functions run twice in
        // a row here.
        TearDown();
    }
}

TEST_F(MeshEditorTest, FaceAndEdgeDragsMoveTheirVerticesByOneOffset) {
    const std::vector<Vec3> model = positions();
    const std::vector<Vec3> before = projected();
    const int fx = rounded((before[2].x + before[1].x + before[3].x) / 3.0f);
    const int fy = rounded((before[2].y + before[1].y + before[3].y) / 3.0f);
    drag(EDIT_FACE, fx, fy, -7, 5, fx - 7, fy + 5);
    std::vector<Vec3> after = projected();
    // The three corners lie at different depths, yet each must shift by the same number of pixels.
    for (int i : {1, 2, 3}) expect_moved_by(before[size_t(i)], after[size_t(i)], -7, 5);
    EXPECT_TRUE(same(VertexPosition[0], model[0]));  // the neighbour only stretches

    // Undoes the face drag, so that model and before describe the Mesh again.
    SetUp();
    const int ex = rounded((before[0].x + before[1].x) / 2.0f), ey = rounded((before[0].y + before[1].y) / 2.0f);
    drag(EDIT_EDGE, ex, ey, 6, 6, ex + 6, ey + 6);
    after = projected();
    expect_moved_by(before[0], after[0], 6, 6);
    expect_moved_by(before[1], after[1], 6, 6);
    EXPECT_TRUE(same(VertexPosition[2], model[2]));
    EXPECT_TRUE(same(VertexPosition[3], model[3]));
}

TEST_F(MeshEditorTest, PressAndReleaseInPlaceWritesTheSamePositions) {
    const std::vector<Vec3> model = positions();
    frame(EDIT_VERTEX);
    const std::vector<Vec3> s = shown();
    for (int i = 0; i < 4; ++i) {
        drag(EDIT_VERTEX, rounded(s[size_t(i)].x), rounded(s[size_t(i)].y), 0, 0, rounded(s[size_t(i)].x),
             rounded(s[size_t(i)].y));
    }
    // The positions are written back even for a zero offset, and the round trip through screen
    // space may change the last bits, so this is not a bitwise check.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(VertexPosition[i].x, model[size_t(i)].x, 1e-5f);
        EXPECT_NEAR(VertexPosition[i].y, model[size_t(i)].y, 1e-5f);
        EXPECT_NEAR(VertexPosition[i].z, model[size_t(i)].z, 1e-5f);
    }
}

TEST_F(MeshEditorTest, SingularFrameMatrixLeavesTheMeshUnchanged) {
    // Zoomed out to nothing: every vertex shows at the centre.
    ViewScale = 0.0f;
    const std::vector<Vec3> model = positions();
    // All markers coincide at (80, 60), so the press does pick a vertex, and (83, 63) is the
    // centre of its moved marker. What stops the write is that a matrix scaled by zero has no
    // inverse to lead back to model space.
    drag(EDIT_VERTEX, 80, 60, 3, 3, 83, 63);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)]));
}

TEST_F(MeshEditorTest, ReleaseMovesWhatThePressRecorded) {
    // Picked as a vertex, released while the mode shows edges: only the
    // vertex moves, and the release must land on an edge marker.
    const std::vector<Vec3> model = positions();
    const std::vector<Vec3> before = projected();
    const int x = rounded(before[3].x), y = rounded(before[3].y);
    frame(EDIT_VERTEX);
    edit_press(EDIT_VERTEX, x, y);
    DragCurrent = {int16_t(x + 4), int16_t(y)};
    // Replaces the vertex markers in the pick buffer by edge markers while the vertex drag stays
    // recorded.
    frame(EDIT_EDGE);
    const std::vector<Vec3> s = shown();
    edit_release(EDIT_EDGE, rounded((s[0].x + s[1].x) / 2.0f), rounded((s[0].y + s[1].y) / 2.0f));
    clear_drag_state();
    const std::vector<Vec3> after = projected();
    expect_moved_by(before[3], after[3], 4, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)]));

    // Editing switched off during the drag: the drag is dropped.
    SetUp();
    frame(EDIT_VERTEX);
    edit_press(EDIT_VERTEX, x, y);
    DragCurrent = {int16_t(x + 4), int16_t(y)};
    // Puts the moved marker under the release point, so that only the mode passed to edit_release
    // can be the reason for dropping the drag.
    frame(EDIT_VERTEX);
    edit_release(EDIT_OFF, x + 4, y);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)]));
}

TEST_F(MeshEditorTest, DragThatOutlivesItsMeshIsIgnored) {
    frame(EDIT_FACE);
    const std::vector<Vec3> s = shown();
    edit_press(EDIT_FACE, rounded((s[2].x + s[1].x + s[3].x) / 3.0f), rounded((s[2].y + s[1].y + s[3].y) / 3.0f));
    // Pins the index that goes stale: 3 is valid among four vertices but one past the end of the
    // three that follow.
    ASSERT_EQ(DragFace[2], 3);
    // Another object while the button is held: three vertices, one face.
    Mesh = {3, 1};
    allocate_mesh_arrays();
    VertexPosition[0] = {-0.5f, 0, 0};
    VertexPosition[1] = {0.5f, 0, 0};
    VertexPosition[2] = {0, 0.5f, 0};
    FaceIndices[0] = {0, 1, 2};
    refresh_derived_geometry(PROJECTION_XY);
    const std::vector<Vec3> model = positions();
    frame(EDIT_FACE);
    const std::vector<Vec3> t = shown();
    // Released on the marker of the new Mesh's only face, so a missed marker cannot explain the
    // unchanged positions; the recorded corner 3 has to be rejected.
    edit_release(EDIT_FACE, rounded((t[0].x + t[1].x + t[2].x) / 3.0f), rounded((t[0].y + t[1].y + t[2].y) / 3.0f));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)]));
}
