/*
 * Drives the profile editor's pointer input by calling press, move and release directly, with no
 * window or frame loop, and checks which drag starts and what it changes. A press inside the
 * editor picks its target from the id drawn at that pixel, while a press outside it starts a
 * segment drag if a surface is the current object. Later moves change a control point or a
 * segment's angles and rebuild the mesh. All of this state is global, so it is reset before each
 * test.
 */
#include "shell/profile_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/view.h"
#include "shell/panel.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

namespace {

// An 800 x 850 screen puts the editor at window (400, 350); "r.s." is shown
// with a known profile.
constexpr int EDITOR_X = 400, EDITOR_Y = 350;

class ProfileInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(set_view_geometry(800, 850));
        reset_panel();
        reset_profile();
        reset_profile_input();
        const EditorPoint points[8] = {{60, 300},  {120, 200}, {180, 250}, {200, 120},
                                       {220, 100}, {300, 90},  {330, 200}, {380, 60}};
        // The points must be in place before the surface is selected below: the mesh and the
        // markers that the tests press come from them.
        std::copy(points, points + 8, ProfileControlPoint);
        show_object(OBJECT_REVOLUTION);
        select_surface_object(OBJECT_REVOLUTION);
    }
    void TearDown() override { release_mesh_arrays(); }

    // Sets only the panel's value. The mesh stays as it was until a test loads or selects the
    // matching object itself.
    static void show_object(uint8_t object) { PanelItems[ITEM_CURRENT_OBJECT].value = object; }
    // Returns a copy, so a snapshot taken before a move still holds the old positions after a
    // rebuild.
    static std::vector<Vec3> positions() { return {VertexPosition, VertexPosition + Mesh.vertex_count}; }
};

TEST_F(ProfileInputTest, PressReadsTheIdUnderThePointer) {
    ASSERT_EQ(profile_editor_left(), EDITOR_X);
    ASSERT_EQ(profile_editor_top(), EDITOR_Y);
    // A curve sample carries id 0 and so grabs control point 0.
    int sx = -1, sy = -1;
    for (int i = 0; i < PROFILE_EDITOR_SIZE * PROFILE_EDITOR_SIZE && sx < 0; ++i) {
        if (ProfileEditor[i] == EDITOR_SAMPLE_COLOR) {
            sx = i % PROFILE_EDITOR_SIZE;
            sy = i / PROFILE_EDITOR_SIZE;
        }
    }
    ASSERT_GE(sx, 0);
    // A value no press here yields, so the 0 expected below must have been written by the press.
    PointDragId = 99;
    profile_press(int16_t(EDITOR_X + sx), int16_t(EDITOR_Y + sy));
    EXPECT_TRUE(PointDrag);
    EXPECT_EQ(PointDragId, 0u);
    EXPECT_FALSE(SegmentDrag);

    profile_release();
    profile_press(EDITOR_X + 12, EDITOR_Y + 15);  // the block left of the first axis handle
    EXPECT_TRUE(PointDrag);
    EXPECT_EQ(PointDragId, HIT_FIRST_AXIS_HANDLE);

    profile_release();
    profile_press(EDITOR_X + 399, EDITOR_Y + 399);  // background
    EXPECT_FALSE(PointDrag);
    EXPECT_FALSE(SegmentDrag);
}

TEST_F(ProfileInputTest, PointDraggedBelowTheEditorBendsTheObject) {
    profile_press(EDITOR_X + 378, EDITOR_Y + 60);  // control point 7's marker at (380, 60)
    ASSERT_TRUE(PointDrag);
    ASSERT_EQ(PointDragId, 7u);
    const std::vector<Vec3> before = positions();
    // Row 450 lies below the 400-pixel editor, yet the point takes it unclamped and the curve's
    // last sample follows.
    profile_move(EDITOR_X + 200, EDITOR_Y + 450);
    EXPECT_EQ(ProfileControlPoint[7].x, 200);
    EXPECT_EQ(ProfileControlPoint[7].y, 450);
    EXPECT_GT(ProfileSamples[47].y, 449.0f);
    EXPECT_EQ(Mesh.vertex_count, 1152);
    EXPECT_NE(positions()[1151].y, before[1151].y);
    // Left of or above the editor the point stays where it is.
    profile_move(EDITOR_X - 1, EDITOR_Y + 450);
    // Each of these two moves breaks one bound only, so either one alone must be enough to reject
    // the move.
    profile_move(EDITOR_X + 10, EDITOR_Y - 1);
    EXPECT_EQ(ProfileControlPoint[7].x, 200);
    EXPECT_EQ(ProfileControlPoint[7].y, 450);
}

TEST_F(ProfileInputTest, DragThatOutlivesItsObjectLeavesTheOtherObjectsArraysAlone) {
    profile_press(EDITOR_X + 378, EDITOR_Y + 60);
    ASSERT_TRUE(PointDrag);
    // A key changes the object during the drag: the tetrahedron's small arrays.
    show_object(2);
    load_tetrahedron();
    refresh_derived_geometry(PROJECTION_XY);
    const MeshCounts tetra = Mesh;
    const std::vector<Vec3> before = positions();
    // No release came, so the drag still moves control point 7, but the surface must not be
    // rebuilt over the tetrahedron's arrays.
    profile_move(EDITOR_X + 100, EDITOR_Y + 100);
    EXPECT_EQ(ProfileControlPoint[7].x, 100);
    EXPECT_EQ(Mesh.vertex_count, tetra.vertex_count);
    EXPECT_EQ(Mesh.face_count, tetra.face_count);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(VertexPosition[i].x, before[i].x) << i;
    }
}

TEST_F(ProfileInputTest, SegmentDragTurnsTheCurrentSegmentByThePointerPosition) {
    profile_press(10, 10);  // the view: outside the editor
    ASSERT_TRUE(SegmentDrag);
    EXPECT_FALSE(PointDrag);
    const std::vector<Vec3> before = positions();
    profile_move(300, 40);
    // Angles come from the pointer's absolute position and wrap at 256: x 300 gives 44, and y 40
    // gives -60, which wraps to 196.
    EXPECT_EQ(SegmentRotation[0].about_z, 300 & 255);
    EXPECT_EQ(SegmentRotation[0].about_y, (40 - 100) & 255);
    EXPECT_EQ(SegmentRotation[0].about_x, 0);
    EXPECT_EQ(SegmentRotation[1].about_z, 0);
    EXPECT_NE(positions()[0].x, before[0].x);

    // Switching segments does not end the drag: the next move turns segment 1, and segment 0 keeps
    // its 44.
    next_profile_segment();
    EXPECT_EQ(CurrentSegment, 1);
    profile_move(5, 107);
    EXPECT_EQ(SegmentRotation[1].about_z, 5);
    EXPECT_EQ(SegmentRotation[1].about_y, 7);
    EXPECT_EQ(SegmentRotation[0].about_z, 300 & 255);

    profile_release();
    EXPECT_FALSE(SegmentDrag);
    profile_move(50, 50);
    EXPECT_EQ(SegmentRotation[1].about_z, 5);
}

TEST_F(ProfileInputTest, OnlySurfacesTakeSegmentCommandsAndDrags) {
    // Only the panel's value leaves the surfaces here, while the revolution's mesh is still
    // loaded, so the refusal depends on that value.
    show_object(1);
    next_profile_segment();
    EXPECT_EQ(CurrentSegment, 0);
    profile_press(10, 10);
    EXPECT_FALSE(SegmentDrag);
    EXPECT_FALSE(PointDrag);
    show_object(OBJECT_PIPE);
    select_surface_object(OBJECT_PIPE);
    EXPECT_EQ(Mesh.vertex_count, 1104);
    next_profile_segment();
    EXPECT_EQ(CurrentSegment, 1);
}

}  // namespace
