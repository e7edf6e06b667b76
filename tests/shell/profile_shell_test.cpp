#include <cmath>
#include <vector>

#include "mesh/mesh.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F2 = 0x71, KEY_F9 = 0x78;

// A 1280 x 800 screen: the panel at (880, 0), the profile editor at (880, 300).
class ProfileShellTest : public ShellTest {
  protected:
    // The second reset comes after the base set-up, so the dialog answer and quit limit are given
    // again. Start-up places control points of its own; the fixed ones must follow it and precede
    // the F2 presses that build the surface.
    void SetUp() override {
        ShellTest::SetUp();
        headless_reset(1280, 800);
        headless_dialog_answers({GOOD_3DS});
        headless_auto_quit_after(50);
        start();
        const EditorPoint points[8] = {{60, 300},  {120, 200}, {180, 250}, {200, 120},
                                       {220, 100}, {300, 90},  {330, 200}, {380, 60}};
        std::copy(points, points + 8, ProfileControlPoint);
        // Three presses of "cur object" through the frame loop: "r.s.".
        run({{0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}});
        ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_REVOLUTION);
        ASSERT_EQ(Mesh.vertex_count, 1152);
    }

    // The frame loop over the events, ended by Escape.
    static void run(std::vector<ScriptedEvent> events) {
        // One idle poll before Escape gives the loop a frame after the last event. The expected 0
        // is Escape's result; the binding's own quit would give 99.
        events.push_back({1, key_event(KEY_ESCAPE)});
        headless_script(events);
        EXPECT_EQ(frame_loop(), 0);
    }
    static std::vector<Vec3> positions() { return {VertexPosition, VertexPosition + Mesh.vertex_count}; }
    // Largest change of a single coordinate over vertices first to last - 1. Segment 1 is the
    // range 576 to 1152, the second half of the mesh.
    static float largest_move(const std::vector<Vec3>& a, const std::vector<Vec3>& b, int first, int last) {
        float m = 0;
        for (int i = first; i < last; ++i) {
            m = std::max({m, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y), std::fabs(a[i].z - b[i].z)});
        }
        return m;
    }
};

TEST_F(ProfileShellTest, FramesShowTheEditorAtTheBottomRightWhileASurfaceIsCurrent) {
    headless_keep_images(true);
    run({});
    int width = 0, height = 0;
    const std::vector<uint32_t>& shown = headless_last_image(880, 300, &width, &height);
    ASSERT_EQ(width, 400);
    ASSERT_EQ(height, 400);
    EXPECT_EQ(shown[399 * 400 + 399], EDITOR_BACKGROUND);
    // Point 7 is at (380, 60), so this pixel is three columns left of it. The top byte holds the
    // point's number, the rest the colour.
    EXPECT_EQ(shown[60 * 400 + 377], (7u << 24) + 0xFF0000u);  // control point 7's marker
    EXPECT_EQ(FrameSettings.segment_vertex_count, 576);
}

TEST_F(ProfileShellTest, DraggingAControlPointMovesItAndRebuildsTheSurface) {
    ASSERT_EQ(ProfileEditor[60 * 400 + 377] >> 24, 7u);
    const std::vector<Vec3> before = positions();
    run({{0, mouse_event(EventKind::left_down, 880 + 377, 300 + 60)},
         {0, mouse_event(EventKind::mouse_move, 880 + 250, 300 + 180)},
         {0, mouse_event(EventKind::left_up, 880 + 250, 300 + 180)}});
    // The point takes the cursor's position, not its movement: a relative drag from column 377
    // would end at 380 + 250 - 377 = 253.
    EXPECT_EQ(ProfileControlPoint[7].x, 250);
    EXPECT_EQ(ProfileControlPoint[7].y, 180);
    EXPECT_FALSE(PointDrag);
    EXPECT_EQ(Mesh.vertex_count, 1152);
    // The end of segment 1 follows the point; the mesh is rebuilt.
    EXPECT_GT(largest_move(before, positions(), 576, 1152), 0.05f);
}

TEST_F(ProfileShellTest, PanelClickOnASurfaceAlsoTurnsTheCurrentSegmentWhileMoving) {
    const std::vector<Vec3> before = positions();
    const int x = item_x(ITEM_MOTION_BLUR), y = item_y(ITEM_MOTION_BLUR);
    const uint8_t blur = panel_value(ITEM_MOTION_BLUR);
    run({{0, key_event(KEY_F9)},  // segment 1 becomes current
         {0, mouse_event(EventKind::left_down, int16_t(x), int16_t(y))},
         {0, mouse_event(EventKind::mouse_move, int16_t(x + 3), int16_t(y + 2))},
         {0, mouse_event(EventKind::left_up, int16_t(x + 3), int16_t(y + 2))}});
    EXPECT_EQ(CurrentSegment, 1);
    EXPECT_EQ(FrameSettings.current_segment, 1);
    EXPECT_EQ(panel_value(ITEM_MOTION_BLUR), (blur + 1) % 2);  // the click still reached the panel
    // Angles come from the last cursor position modulo 256: x + 3 = 903 would give 135, and y + 2
    // = 52 would give -48, which wraps to 208.
    EXPECT_EQ(SegmentRotation[1].about_z, (x + 3) & 255);
    EXPECT_EQ(SegmentRotation[1].about_y, (y + 2 - 100) & 255);
    EXPECT_EQ(SegmentRotation[1].about_x, 0);
    EXPECT_EQ(SegmentRotation[0].about_z, 0);
    EXPECT_EQ(SegmentRotation[0].about_y, 0);
    EXPECT_FALSE(SegmentDrag);
    EXPECT_GT(largest_move(before, positions(), 576, 1152), 0.05f);
}

// Leaving the surfaces blacks out the editor's area once: the frame loop no
// longer draws it, and its last picture would stay.
TEST_F(ProfileShellTest, LeavingTheSurfacesBlacksOutTheEditorOnce) {
    const auto editor_blacked_out = [] {
        int n = 0;
        for (const FilledRect& r : Headless.filled) {
            n += r.left == 880 && r.top == 300 && r.right == 1280 && r.bottom == 700;
        }
        return n;
    };
    run({{0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}});  // "pipe", "r.sp"
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_TUBE_AND_REVOLUTION);
    EXPECT_EQ(editor_blacked_out(), 0);
    run({{0, key_event(KEY_F2)}, {1, key_event(KEY_F2)}, {1, key_event(KEY_F2)}});  // "file", "hrt", "tetr"
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), 2);
    EXPECT_EQ(editor_blacked_out(), 1);
}

TEST_F(ProfileShellTest, PointDragThatOutlivesItsSurfaceLeavesTheFileObjectAlone) {
    run({{0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}});
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_TUBE_AND_REVOLUTION);
    // F2 during the drag: "file" comes back with its own, much smaller arrays.
    run({{0, mouse_event(EventKind::left_down, 880 + 377, 300 + 60)},
         {0, key_event(KEY_F2)},
         {0, mouse_event(EventKind::mouse_move, 880 + 250, 300 + 180)},
         {0, mouse_event(EventKind::mouse_move, 880 + 200, 300 + 450)}});
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    // No release was scripted, so the drag is still on and the point follows even to row 450,
    // below the 400-row editor. The base set-up clears the drag for the next test.
    EXPECT_TRUE(PointDrag);
    EXPECT_EQ(ProfileControlPoint[7].x, 200);
    EXPECT_EQ(ProfileControlPoint[7].y, 450);
    EXPECT_EQ(Mesh.vertex_count, 26);
    EXPECT_EQ(Mesh.face_count, 48);
}

// On a 1280 x 720 screen the editor would start at 720 - 500 = 220, over the
// panel's last row ("cur.segm." at panel y 222..240). It is placed at the
// panel's bottom edge instead, and pressed where it is shown.
TEST_F(ShellTest, OnALowScreenTheEditorStaysBelowThePanelAndIsHitWhereShown) {
    headless_reset(1280, 720);
    headless_dialog_answers({GOOD_3DS});
    headless_keep_images(true);
    start();
    const EditorPoint points[8] = {{60, 300},  {120, 200}, {180, 250}, {200, 120},
                                   {220, 100}, {300, 90},  {330, 200}, {380, 60}};
    std::copy(points, points + 8, ProfileControlPoint);
    const std::vector<ScriptedEvent> to_surface = {
        {0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}, {1, key_event(KEY_ESCAPE)}};
    headless_script(to_surface);
    ASSERT_EQ(frame_loop(), 0);
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_REVOLUTION);
    EXPECT_EQ(profile_editor_top(), PANEL_HEIGHT);
    int width = 0, height = 0;
    const std::vector<uint32_t>& shown = headless_last_image(880, 250, &width, &height);
    ASSERT_EQ(width, 400);
    EXPECT_EQ(shown[60 * 400 + 377], (7u << 24) + 0xFF0000u);  // control point 7's marker
    EXPECT_EQ(frames_shown(880, 220), 0);

    // A click on "cur.segm." is a click on the panel only: outside the
    // editor it starts a segment drag, as any click beside the editor does.
    send(mouse_event(EventKind::left_down, int16_t(item_x(ITEM_CURRENT_SEGMENT)),
                     int16_t(item_y(ITEM_CURRENT_SEGMENT))));
    EXPECT_TRUE(SegmentDrag);
    EXPECT_FALSE(PointDrag);
    send(mouse_event(EventKind::left_up, int16_t(item_x(ITEM_CURRENT_SEGMENT)), int16_t(item_y(ITEM_CURRENT_SEGMENT))));
    EXPECT_EQ(CurrentSegment, 1);

    // The marker is grabbed where it is shown.
    send(mouse_event(EventKind::left_down, 880 + 377, 250 + 60));
    EXPECT_TRUE(PointDrag);
    EXPECT_EQ(PointDragId, 7u);
    send(mouse_event(EventKind::mouse_move, 880 + 250, 250 + 180));
    EXPECT_EQ(ProfileControlPoint[7].x, 250);
    EXPECT_EQ(ProfileControlPoint[7].y, 180);
    send(mouse_event(EventKind::left_up, 880 + 250, 250 + 180));
}

}  // namespace
