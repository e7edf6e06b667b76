// The profile of the procedural surfaces: two independent cubic Bezier
// segments edited in a 400 x 400 image that is its own hit-test map (the
// fourth byte of every pixel names the handle drawn there).
#pragma once

#include <cstdint>

#include "math/kernels.h"

// The image is 400 x 400; the window is handed exactly these rows.
constexpr int32_t PROFILE_EDITOR_SIZE = 400;

constexpr int32_t PROFILE_SEGMENT_SAMPLES = 24;
constexpr int32_t PROFILE_SAMPLE_COUNT = 2 * PROFILE_SEGMENT_SAMPLES;

// Hit ids in the fourth byte of an editor pixel.
constexpr uint32_t HIT_FIRST_AXIS_HANDLE = 253;
constexpr uint32_t HIT_SECOND_AXIS_HANDLE = 254;
constexpr uint32_t HIT_NOTHING = 255;

constexpr uint32_t EDITOR_BACKGROUND = 0xFF1F1F1F;
constexpr uint32_t EDITOR_SAMPLE_COLOR = 0x00FFFFFF;

// Editor pixels; y may lie below the image (a drag is not clamped there).
struct EditorPoint {
    int16_t x, y;
};

// Rotation counts in steps of ANGLE_STEP about z, y and x, in this order.
struct SegmentRotationRecord {
    int32_t about_z, about_y, about_x;
};

// Points 0..3 belong to segment 0, 4..7 to segment 1.
extern EditorPoint ProfileControlPoint[8];
extern EditorPoint AxisHandle[2];
extern SegmentRotationRecord SegmentRotation[2];

// The evaluated curve, z = 0: samples 0..23 of segment 0, 24..47 of segment 1.
extern Vec3 ProfileSamples[PROFILE_SAMPLE_COUNT];
extern int32_t ProfileSampleCount;

// Row-major, row 0 at the top; bytes blue, green, red, hit id.
extern uint32_t ProfileEditor[PROFILE_EDITOR_SIZE * PROFILE_EDITOR_SIZE];

// The axis handles at (15, 15) and (30, 30), the rotations zero; the control
// points and the image are left as they are.
void reset_profile();

// Control point 0..7 in turn: x = random_range(0, 399), then y likewise, from
// the generator's current state (the caller decides how it was seeded).
void place_control_points_from_random_state();
// seed_random, then the placement above: the start-up order.
void place_control_points_at_random();

// Redraws the whole image and recomputes ProfileSamples.
void draw_profile_editor();
// Appends segment s's (0 or 1) 24 samples to ProfileSamples and plots them.
void evaluate_profile_segment(int32_t segment);
// The 5 x 5 marker of a handle at (x, y), clamped to 5..395, left of the point.
void draw_editor_marker(int32_t x, int32_t y, uint32_t id);
