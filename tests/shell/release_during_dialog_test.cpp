// A button held when a dialog or a message box opens and let go of while it
// is open: its release reaches the window procedure as the next message once
// the modal has closed (the desktop binding reads the button state then), so
// every drag, scroll and panel press ends as at any other release, and the
// button-less moves after it change nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editing/mesh_editor.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "shell/window_procedure.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F2 = 0x71;

class ReleaseDuringDialogTest : public ShellTest {
  protected:
    // The frame loop over the events, ended by Escape.
    static void run(std::vector<ScriptedEvent> events) {
        events.push_back({1, key_event(KEY_ESCAPE)});
        headless_script(events);
        EXPECT_EQ(frame_loop(), 0);
    }
    static std::vector<uint32_t> texture() { return {TextureMap, TextureMap + MAP_SIZE * MAP_SIZE}; }
    static std::vector<Vec3> positions() { return {VertexPosition, VertexPosition + Mesh.vertex_count}; }
    static bool same_positions(const std::vector<Vec3>& a) {
        return a.size() == Mesh.vertex_count && std::memcmp(a.data(), VertexPosition, a.size() * sizeof(Vec3)) == 0;
    }
    // The raw-texture dialog opened by X, cancelled or answered with a file
    // that is not a raw texture (the message box follows it).
    static ScriptedEvent open_raw_dialog(const std::string& answer) {
        headless_dialog_answers({answer});
        return {0, key_event(KEY_X)};
    }
};

// Right button: held in the view, released during the dialog (cancelled, or
// a bad file and its message box); the moves afterwards scroll nothing.
TEST_F(ReleaseDuringDialogTest, ScrollingEndsWithTheReleaseMadeInTheDialog) {
    start();
    const std::string not_raw = GOOD_3DS;  // far from 786432 bytes
    for (const std::string& answer : {std::string(), not_raw}) {
        Headless.message_boxes.clear();
        run({{0, mouse_event(EventKind::right_down, 100, 100)}, {0, mouse_event(EventKind::mouse_move, 110, 104)}});
        ASSERT_TRUE(ScrollActive);
        headless_release_during_dialog(EventKind::right_up, 130, 120);
        const ScriptedEvent x = open_raw_dialog(answer);
        run({x});
        EXPECT_EQ(Headless.message_boxes.size(), answer.empty() ? 0u : 1u);
        EXPECT_FALSE(ScrollActive) << answer;
        const std::vector<uint32_t> after_dialog = texture();
        run({{0, mouse_event(EventKind::mouse_move, 160, 150)}, {0, mouse_event(EventKind::mouse_move, 60, 90)}});
        EXPECT_TRUE(texture() == after_dialog) << "a button-less move scrolled the texture";
    }
}

// Left button on a surface: a segment drag from the view and a point drag in
// the editor, each ended by the release made during the dialog.
TEST_F(ReleaseDuringDialogTest, ProfileDragsEndWithTheReleaseMadeInTheDialog) {
    headless_reset(1280, 800);  // the editor at (880, 300)
    headless_dialog_answers({GOOD_3DS});
    start();
    const EditorPoint points[8] = {{60, 300},  {120, 200}, {180, 250}, {200, 120},
                                   {220, 100}, {300, 90},  {330, 200}, {380, 60}};
    std::copy(points, points + 8, ProfileControlPoint);
    run({{0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}});  // "r.s."

    run({{0, mouse_event(EventKind::left_down, 20, 40)}});
    ASSERT_TRUE(SegmentDrag);
    headless_release_during_dialog(EventKind::left_up, 25, 45);
    run({open_raw_dialog("")});
    EXPECT_FALSE(SegmentDrag);
    const SegmentRotationRecord turned = SegmentRotation[0];
    const std::vector<Vec3> surface = positions();
    run({{0, mouse_event(EventKind::mouse_move, 200, 220)}});
    EXPECT_EQ(SegmentRotation[0].about_z, turned.about_z);
    EXPECT_EQ(SegmentRotation[0].about_y, turned.about_y);
    EXPECT_TRUE(same_positions(surface));

    run({{0, mouse_event(EventKind::left_down, 880 + 377, 300 + 60)}});  // control point 7's marker
    ASSERT_TRUE(PointDrag);
    headless_release_during_dialog(EventKind::left_up, 880 + 377, 300 + 60);
    run({open_raw_dialog("")});
    EXPECT_FALSE(PointDrag);
    run({{0, mouse_event(EventKind::mouse_move, 880 + 250, 300 + 180)}});
    EXPECT_EQ(ProfileControlPoint[7].x, 380);
    EXPECT_EQ(ProfileControlPoint[7].y, 60);
}

// An edit drag of a vertex ends at the release (where the pointer was, off
// every marker: nothing moves), and later moves do not drag.
TEST_F(ReleaseDuringDialogTest, EditDragEndsWithTheReleaseMadeInTheDialog) {
    start();
    PanelItems[ITEM_EDIT_MESH].value = EDIT_VERTEX;
    // The frame draws the markers; the press finds the vertex under it.
    headless_auto_quit_after(1);
    EXPECT_EQ(frame_loop(), 99);
    int vertex = -1;
    const uint16_t* entries = reinterpret_cast<const uint16_t*>(PickBuffer);
    for (int i = 0; i < Mesh.vertex_count && vertex < 0; ++i) {
        const int x = int(std::nearbyint(TransformedPosition[i].x)), y = int(std::nearbyint(TransformedPosition[i].y));
        if (x > 10 && x < RenderWidth - 10 && y > 10 && y < RenderHeight - 10 &&
            entries[size_t(y) * RenderWidth + size_t(x)] == i + 1) {
            vertex = i;
        }
    }
    ASSERT_GE(vertex, 0);
    const int16_t x = int16_t(std::nearbyint(TransformedPosition[vertex].x));
    const int16_t y = int16_t(std::nearbyint(TransformedPosition[vertex].y) + TITLE_STRIP_HEIGHT);
    const std::vector<Vec3> model = positions();
    run({{0, mouse_event(EventKind::left_down, x, y)}});
    ASSERT_TRUE(drag_in_progress());
    // Released far from every marker: the vertex stays where it was.
    headless_release_during_dialog(EventKind::left_up, 2, 32);
    run({open_raw_dialog("")});
    EXPECT_FALSE(drag_in_progress());
    run({{0, mouse_event(EventKind::mouse_move, int16_t(x + 30), int16_t(y + 20))}});
    EXPECT_FALSE(drag_in_progress());
    EXPECT_TRUE(same_positions(model));
}

// A panel button held down and released over it during the dialog acts, as
// a release over the pressed button does.
TEST_F(ReleaseDuringDialogTest, APanelPressEndsWithTheReleaseMadeInTheDialog) {
    start();
    const float scale = ViewScale;
    const int16_t x = int16_t(item_x(ITEM_ZOOM_OUT)), y = int16_t(item_y(ITEM_ZOOM_OUT));
    run({{0, mouse_event(EventKind::left_down, x, y)}});
    ASSERT_EQ(PanelItems[ITEM_ZOOM_OUT].pressed, 1);
    headless_release_during_dialog(EventKind::left_up, x, y);
    run({open_raw_dialog("")});
    EXPECT_EQ(PanelItems[ITEM_ZOOM_OUT].pressed, 0);
    EXPECT_EQ(ViewScale, scale * 0.8f);
}

}  // namespace
