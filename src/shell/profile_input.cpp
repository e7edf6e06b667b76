#include "shell/profile_input.h"

#include "pipeline/view.h"
#include "shell/panel.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

bool PointDrag = false;
uint32_t PointDragId = 0;
bool SegmentDrag = false;
uint8_t CurrentSegment = 0;

namespace {

uint8_t current_object() {
    return panel_value(ITEM_CURRENT_OBJECT);
}

bool surface_shown() {
    return current_object() >= OBJECT_REVOLUTION;
}

void rebuild_current_surface() {
    rebuild_surface(current_object(), panel_value(ITEM_TEXTURE_MAPPING));
}

}  // namespace

int32_t profile_editor_left() {
    return int32_t(ScreenWidth) - PROFILE_EDITOR_SIZE;
}

// 500 above the screen's bottom, but never over the panel: on screens under
// 750 pixels the editor would otherwise cover the panel's lower buttons, and
// a click there would reach both.
int32_t profile_editor_top() {
    const int32_t top = int32_t(ScreenHeight) - 500;
    return top > PANEL_HEIGHT ? top : PANEL_HEIGHT;
}

void reset_profile_input() {
    PointDrag = false;
    PointDragId = 0;
    SegmentDrag = false;
    CurrentSegment = 0;
}

void profile_press(int16_t x, int16_t y) {
    if (!surface_shown()) {
        return;
    }
    const int32_t ex = x - profile_editor_left(), ey = y - profile_editor_top();
    if (ex >= 0 && ex < PROFILE_EDITOR_SIZE && ey >= 0 && ey < PROFILE_EDITOR_SIZE) {
        const uint32_t id = ProfileEditor[ey * PROFILE_EDITOR_SIZE + ex] >> 24;
        if (id != HIT_NOTHING) {
            PointDragId = id;
            PointDrag = true;
        }
    } else {
        SegmentDrag = true;
    }
}

void profile_move(int16_t x, int16_t y) {
    if (SegmentDrag && surface_shown()) {
        // The counts take the pointer's absolute position, not its movement.
        SegmentRotationRecord& r = SegmentRotation[CurrentSegment & 1];
        r.about_z = x & 255;
        r.about_y = (y - 100) & 255;
        rebuild_current_surface();
    }
    if (PointDrag && x >= profile_editor_left() && y >= profile_editor_top()) {
        // Not clamped: a point may be dragged below the editor (and beyond its
        // right edge while the pointer is captured); the editor leaves out
        // what it cannot draw, and the curve still follows.
        const EditorPoint p = {int16_t(x - profile_editor_left()), int16_t(y - profile_editor_top())};
        if (PointDragId < 8) {
            ProfileControlPoint[PointDragId] = p;
        } else if (PointDragId == HIT_FIRST_AXIS_HANDLE || PointDragId == HIT_SECOND_AXIS_HANDLE) {
            AxisHandle[PointDragId - HIT_FIRST_AXIS_HANDLE] = p;
        }
        // A drag that began on a surface may outlive it (the object changed by
        // a key meanwhile): the other objects' arrays are not the surfaces'
        // and are never written.
        rebuild_current_surface();
    }
}

void profile_release() {
    SegmentDrag = false;
    PointDrag = false;
}

void next_profile_segment() {
    if (!surface_shown()) {
        return;
    }
    CurrentSegment = uint8_t((CurrentSegment + 1) % 2);
    rebuild_current_surface();
}

void select_surface_object(uint8_t object) {
    if (!surface_generator(object)) {
        return;
    }
    // "r.s." comes first in the cycle and allocates for all three; the other
    // two allocate as well if the arrays were replaced since by smaller ones.
    if (object == OBJECT_REVOLUTION || !mesh_arrays_hold_surfaces()) {
        allocate_surface_arrays();
    }
    rebuild_surface(object, panel_value(ITEM_TEXTURE_MAPPING));
}
