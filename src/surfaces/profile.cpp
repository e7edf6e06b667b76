/*
 * Holds the two-segment profile curve and paints its editor image. draw_profile_editor clears the
 * image, draws the handles and lines from the global points, then has both segments evaluated,
 * which plots the curve and fills ProfileSamples in one go. The surface builders read those
 * samples, so a moved point reaches a surface only after the image has been redrawn.
 */
#include "surfaces/profile.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "maps/random.h"
#include "math/simd.h"
#include "raster/simple_line.h"

EditorPoint ProfileControlPoint[8] = {};
// reset_profile restores these same places, so the two must be changed together.
EditorPoint AxisHandle[2] = {{15, 15}, {30, 30}};
SegmentRotationRecord SegmentRotation[2] = {};
Vec3 ProfileSamples[PROFILE_SAMPLE_COUNT] = {};
int32_t ProfileSampleCount = 0;
uint32_t ProfileEditor[PROFILE_EDITOR_SIZE * PROFILE_EDITOR_SIZE] = {};

namespace {

bool inside_editor(const EditorPoint& p) {
    return p.x >= 0 && p.x < PROFILE_EDITOR_SIZE && p.y >= 0 && p.y < PROFILE_EDITOR_SIZE;
}

// A line with an endpoint outside the image is left out rather than clipped:
// the line walk writes whole runs between its endpoints and must not leave
// the image.
void draw_editor_line(const EditorPoint& a, const EditorPoint& b) {
    if (inside_editor(a) && inside_editor(b)) {
        draw_simple_line(a.x, a.y, b.x, b.y);
    }
}

}  // namespace

void reset_profile() {
    AxisHandle[0] = {15, 15};
    AxisHandle[1] = {30, 30};
    SegmentRotation[0] = {};
    SegmentRotation[1] = {};
}

void place_control_points_from_random_state() {
    // Sixteen random_range calls, x before y. Reordering them changes the profile that a fixed
    // seed gives; changing their number can also shift the bump map, which start-up draws from the
    // same generator afterwards.
    for (EditorPoint& p : ProfileControlPoint) {
        p.x = int16_t(random_range(0, PROFILE_EDITOR_SIZE - 1));
        p.y = int16_t(random_range(0, PROFILE_EDITOR_SIZE - 1));
    }
}

void place_control_points_at_random() {
    seed_random();
    place_control_points_from_random_state();
}

void draw_editor_marker(int32_t x, int32_t y, uint32_t id) {
    // The marker covers columns x - 5 to x - 1 and rows y - 2 to y + 2, so the clamp keeps the
    // writes inside the image: 395 gives last column 394 and last row 397. A point dragged outside
    // keeps a marker at the edge, although its line is left out.
    x = std::clamp(x, 5, PROFILE_EDITOR_SIZE - 5);
    y = std::clamp(y, 5, PROFILE_EDITOR_SIZE - 5);
    // The colour uses only the lower three bytes, so the sum cannot carry into the id: control
    // point 3 gives 0x03FF0000, the first axis handle 0xFD00FFFF.
    const uint32_t value = (id << 24) + (id < HIT_FIRST_AXIS_HANDLE ? 0xFF0000u : 0x00FFFFu);
    for (int32_t row = y - 2; row <= y + 2; ++row) {
        std::fill_n(ProfileEditor + row * PROFILE_EDITOR_SIZE + (x - 5), 5, value);
    }
}

void evaluate_profile_segment(int32_t segment) {
    if (segment < 0 || segment > 1) {
        return;
    }
    const EditorPoint* p = ProfileControlPoint + 4 * segment;
    const __m128 x0 = _mm_set1_ps(float(p[0].x)), x1 = _mm_set1_ps(float(p[1].x));
    const __m128 x2 = _mm_set1_ps(float(p[2].x)), x3 = _mm_set1_ps(float(p[3].x));
    const __m128 y0 = _mm_set1_ps(float(p[0].y)), y1 = _mm_set1_ps(float(p[1].y));
    const __m128 y2 = _mm_set1_ps(float(p[2].y)), y3 = _mm_set1_ps(float(p[3].y));
    const __m128 one = _mm_set1_ps(1.0f), three = _mm_set1_ps(3.0f);

    // t steps by single-precision additions of 4 dt, so the last t is close
    // to but not exactly 1; the sums below are ordered as the curve is defined.
    const float dt = 1.0f / 24.0f;
    const __m128 step = _mm_set1_ps(4.0f * dt);
    // The lanes start at t = 1/24 to 4/24 and six groups reach 24/24. The curve's start at t = 0
    // is not a sample.
    __m128 t = _mm_mul_ps(_mm_set1_ps(dt), _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f));
    Vec3* out = ProfileSamples + PROFILE_SEGMENT_SAMPLES * segment;
    for (int32_t group = 0; group < PROFILE_SEGMENT_SAMPLES / 4; ++group) {
        const __m128 u = _mm_sub_ps(one, t);
        const __m128 uu = _mm_mul_ps(u, u);
        const __m128 tt = _mm_mul_ps(t, t);
        // The cubic Bernstein weights of the four control points; at t = 1/2 they are 1/8, 3/8,
        // 3/8 and 1/8.
        const __m128 b0 = _mm_mul_ps(u, uu);
        const __m128 b1 = _mm_mul_ps(_mm_mul_ps(three, uu), t);
        const __m128 b2 = _mm_mul_ps(_mm_mul_ps(three, u), tt);
        const __m128 b3 = _mm_mul_ps(tt, t);
        const __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x0), _mm_mul_ps(b1, x1)),
                                    _mm_add_ps(_mm_mul_ps(b2, x2), _mm_mul_ps(b3, x3)));
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, y0), _mm_mul_ps(b1, y1)),
                                    _mm_add_ps(_mm_mul_ps(b2, y2), _mm_mul_ps(b3, y3)));
        alignas(16) float xs[4], ys[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(ys, y);
        for (int32_t k = 0; k < 4; ++k) {
            // Stored before the visibility test, so samples outside the image still shape the
            // surface.
            out[4 * group + k] = {xs[k], ys[k], 0.0f};
            // Rounded to nearest even; anything outside the image (or not a
            // number at all) is not plotted.
            if (xs[k] > -0.5f && xs[k] < PROFILE_EDITOR_SIZE - 0.5f && ys[k] > -0.5f &&
                ys[k] < PROFILE_EDITOR_SIZE - 0.5f) {
                const int32_t column = int32_t(std::lrint(xs[k])), row = int32_t(std::lrint(ys[k]));
                // lrint follows the current rounding mode; rounding upwards would turn 399.2 into
                // 400, which this test keeps out of the array.
                if (column >= 0 && column < PROFILE_EDITOR_SIZE && row >= 0 && row < PROFILE_EDITOR_SIZE) {
                    ProfileEditor[row * PROFILE_EDITOR_SIZE + column] = EDITOR_SAMPLE_COLOR;
                }
            }
        }
        t = _mm_add_ps(t, step);
    }
    // The write position comes from the segment number, not from this count, which stops at 48 if
    // a segment is evaluated again without a reset.
    ProfileSampleCount = std::min(ProfileSampleCount + PROFILE_SEGMENT_SAMPLES, PROFILE_SAMPLE_COUNT);
}

void draw_profile_editor() {
    std::fill_n(ProfileEditor, PROFILE_EDITOR_SIZE * PROFILE_EDITOR_SIZE, EDITOR_BACKGROUND);
    ProfileSampleCount = 0;

    draw_editor_marker(AxisHandle[0].x, AxisHandle[0].y, HIT_FIRST_AXIS_HANDLE);
    draw_editor_marker(AxisHandle[1].x, AxisHandle[1].y, HIT_SECOND_AXIS_HANDLE);

    // draw_simple_line is given only coordinates, so its target must be set before the first line.
    LineTarget = {ProfileEditor, PROFILE_EDITOR_SIZE, PROFILE_EDITOR_SIZE, LINE_COLOR};
    draw_editor_line(AxisHandle[0], AxisHandle[1]);
    for (int32_t i = 0; i < 8; i += 2) {
        draw_editor_line(ProfileControlPoint[i], ProfileControlPoint[i + 1]);
    }

    // Drawn after the lines so that the markers lie on top of them; where two control points
    // coincide, the higher index wins.
    for (uint32_t i = 0; i < 8; ++i) {
        draw_editor_marker(ProfileControlPoint[i].x, ProfileControlPoint[i].y, i);
    }

    evaluate_profile_segment(0);
    evaluate_profile_segment(1);
}
