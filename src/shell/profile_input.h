// The mouse and commands that reach the procedural surfaces: presses and
// drags in the profile editor move its points, left drags anywhere else turn
// the current segment, and the object is rebuilt after every change.
#pragma once

#include <cstdint>

// The profile editor's place in the window, where it is shown and where it
// is hit-tested: its left column and top row (ScreenHeight - 500, and at
// least the panel's height).
int32_t profile_editor_left();
int32_t profile_editor_top();

// Input state of the profile drags; all zero at start.
extern bool PointDrag;
extern uint32_t PointDragId;  // below 253 a control point, 253 / 254 an axis handle
extern bool SegmentDrag;
extern uint8_t CurrentSegment;  // 0 or 1

void reset_profile_input();

// A left press at window (x, y) while "cur object" is a surface: in the
// editor it grabs what the pixel's id names (nothing on the background),
// anywhere else it starts turning the current segment.
void profile_press(int16_t x, int16_t y);
// A mouse move: turns the current segment to angles taken from the pointer
// position, or moves the grabbed point, and rebuilds the object.
void profile_move(int16_t x, int16_t y);
// The left release ends both drags, wherever it happens.
void profile_release();

// "cur.segm.": the other segment becomes current, for surfaces only.
void next_profile_segment();
// "cur object" became a surface (3..5): its arrays (allocated when "r.s." is
// selected), the editor and the object.
void select_surface_object(uint8_t object);
