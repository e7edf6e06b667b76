#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "editing/mesh_editor.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_CURRENT_OBJECT = 0x71;  // F2
constexpr uint16_t KEY_SUBDIVIDE = 0x54;       // T
constexpr uint16_t KEY_DISPLACE = 0x44;        // D
constexpr uint16_t KEY_ZOOM_OUT = 0x73;        // F4

class EditInputTest : public ShellTest {
  protected:
    // The view after one frame as the loop draws it while editing.
    void draw_frame() {
        sync_frame_settings();
        render_frame();
        clear_pick_buffer();
        draw_edit_markers(panel_value(ITEM_EDIT_MESH));
    }
    // The last vertex whose marker centre shows its own entry, well inside
    // the view (the object is wider than this small view).
    int pickable_vertex() const {
        const uint16_t* entries = reinterpret_cast<const uint16_t*>(PickBuffer);
        for (int i = Mesh.vertex_count - 1; i >= 0; --i) {
            const ViewPoint p = shown_at(i);
            if (p.x > 20 && p.x < RenderWidth - 20 && p.y > 20 && p.y < RenderHeight - 20 &&
                entries[size_t(p.y) * RenderWidth + size_t(p.x)] == i + 1) {
                return i;
            }
        }
        return -1;
    }
    ViewPoint shown_at(int vertex) const {
        return {int16_t(std::nearbyint(TransformedPosition[vertex].x)),
                int16_t(std::nearbyint(TransformedPosition[vertex].y))};
    }
    std::vector<Vec3> positions() const { return {VertexPosition, VertexPosition + Mesh.vertex_count}; }
};

bool same(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

}  // namespace

TEST_F(EditInputTest, LeftPressReachesTheEditorOnlyInsideTheView) {
    start();
    const int w = RenderWidth, h = RenderHeight;
    const struct {
        uint8_t mode;
        int x, y;  // window position
        bool reaches;
    } cases[] = {
        {EDIT_VERTEX, 0, 30, true},  {EDIT_VERTEX, w - 1, 30 + h - 1, true}, {EDIT_VERTEX, w, 30, false},
        {EDIT_VERTEX, 0, 29, false}, {EDIT_VERTEX, 0, 30 + h, false},        {EDIT_VERTEX, -1, 40, false},
        {EDIT_OFF, 0, 30, false},
    };
    for (const auto& c : cases) {
        PanelItems[ITEM_EDIT_MESH].value = c.mode;
        // Every pixel marked: a press that reaches the editor starts a drag.
        uint16_t* entries = reinterpret_cast<uint16_t*>(PickBuffer);
        std::fill_n(entries, size_t(w) * h, uint16_t(1));
        send(mouse_event(EventKind::left_down, int16_t(c.x), int16_t(c.y)));
        EXPECT_EQ(drag_in_progress(), c.reaches) << c.x << ", " << c.y;
        if (c.reaches) {
            EXPECT_EQ(DragVertex, 1);
            EXPECT_EQ(DragStart.x, c.x);  // view point = window point - (0, 30)
            EXPECT_EQ(DragStart.y, c.y - 30);
        }
        send(mouse_event(EventKind::left_up, int16_t(c.x), int16_t(c.y)));
        EXPECT_FALSE(drag_in_progress());  // the release ends every drag
    }
}

TEST_F(EditInputTest, ScriptedDragMovesTheVertexWhereThePointerLeftIt) {
    start();
    PanelItems[ITEM_EDIT_MESH].value = EDIT_VERTEX;
    draw_frame();
    const int v = pickable_vertex();
    ASSERT_GE(v, 0);
    const ViewPoint p = shown_at(v);
    const Vec3 before = TransformedPosition[v];
    const std::vector<Vec3> model = positions();
    const int16_t x = p.x, y = int16_t(p.y + 30);
    headless_script({{0, mouse_event(EventKind::left_down, x, y)},
                     {0, mouse_event(EventKind::mouse_move, int16_t(x + 8), int16_t(y + 5))},
                     {0, mouse_event(EventKind::left_up, int16_t(x + 8), int16_t(y + 5))},
                     {0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    EXPECT_FALSE(drag_in_progress());

    // Shown again without a drag, the vertex sits 8 right and 5 down, at its depth.
    draw_frame();
    EXPECT_NEAR(TransformedPosition[v].x, before.x + 8, 1e-3f);
    EXPECT_NEAR(TransformedPosition[v].y, before.y + 5, 1e-3f);
    EXPECT_NEAR(TransformedPosition[v].z, before.z, 1e-3f);
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        if (i != v) {
            EXPECT_TRUE(same(VertexPosition[i], model[size_t(i)])) << i;
        }
    }
}

TEST_F(EditInputTest, DragAcrossAChangeOfObjectWritesNothing) {
    // Zoomed out in a wider view, the whole tetrahedron is pickable.
    headless_reset(900, 360);
    headless_dialog_answers({GOOD_3DS});
    headless_auto_quit_after(50);
    start();
    send(key_event(KEY_ZOOM_OUT));
    send(key_event(KEY_ZOOM_OUT));
    PanelItems[ITEM_EDIT_MESH].value = EDIT_VERTEX;
    draw_frame();
    const int v = pickable_vertex();
    ASSERT_GE(v, TETRAHEDRON_VERTEX_COUNT);
    const ViewPoint p = shown_at(v);
    const int16_t x = p.x, y = int16_t(p.y + 30);
    // "cur object" twice while the button is held: "hrt", then "tetr".
    headless_script({{0, mouse_event(EventKind::left_down, x, y)},
                     {0, key_event(KEY_CURRENT_OBJECT)},
                     {0, key_event(KEY_CURRENT_OBJECT)},
                     {0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    ASSERT_TRUE(drag_in_progress());
    ASSERT_EQ(Mesh.vertex_count, TETRAHEDRON_VERTEX_COUNT);
    // Released over a marker of the tetrahedron, which has no vertex v.
    const int w = pickable_vertex();
    ASSERT_GE(w, 0);
    const ViewPoint q = shown_at(w);
    headless_script({{0, mouse_event(EventKind::mouse_move, q.x, int16_t(q.y + 30))},
                     {0, mouse_event(EventKind::left_up, q.x, int16_t(q.y + 30))},
                     {0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    EXPECT_FALSE(drag_in_progress());
    ASSERT_EQ(Mesh.vertex_count, TETRAHEDRON_VERTEX_COUNT);
    const std::vector<Vec3> after = positions();
    load_tetrahedron();
    refresh_derived_geometry(panel_value(ITEM_TEXTURE_MAPPING));
    for (int i = 0; i < TETRAHEDRON_VERTEX_COUNT; ++i) EXPECT_TRUE(same(after[size_t(i)], VertexPosition[i])) << i;
}

TEST_F(EditInputTest, SubdivisionAndDisplacementKeys) {
    start();
    const int vertices = Mesh.vertex_count, faces = Mesh.face_count;
    // One frame shows the whole object, then "do triang.".
    headless_script({{0, key_event(KEY_SUBDIVIDE)}, {0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    EXPECT_EQ(Mesh.face_count, 4 * faces);
    EXPECT_GT(Mesh.vertex_count, vertices);
    EXPECT_EQ(MeshAllocated.vertex_normal, mesh_array_sizes(Mesh.vertex_count, Mesh.face_count).vertex_normal);

    // "do displ." on the stripes moves the red-striped vertices; the refresh
    // keeps the largest half-extent at 1.
    const std::vector<Vec3> refined = positions();
    headless_script({{0, key_event(KEY_DISPLACE)}, {0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    int moved = 0;
    float extent = 0;
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        moved += !same(VertexPosition[i], refined[size_t(i)]);
        extent = std::max(
            {extent, std::fabs(VertexPosition[i].x), std::fabs(VertexPosition[i].y), std::fabs(VertexPosition[i].z)});
    }
    EXPECT_GT(moved, 0);
    EXPECT_NEAR(extent, 1.0f, 1e-5f);
}
