// One frame of the current Mesh: clear or blur, rotate, scale and centre
// into screen space, then the face loop hands every face to the rasterizer
// of the current draw model.
#pragma once

#include <cstdint>

#include "math/kernels.h"
#include "pipeline/face_loop.h"

// Rotation counters, 0..255 each; a full turn takes 256 frames.
extern int32_t AngleX, AngleY, AngleZ;

// After a frame: the rotation times ViewScale. The editor inverts it to map
// screen movements back into model space.
extern Mat3 FrameMatrix;
// After a frame: its rotation alone.
extern Mat3 FrameRotation;

// The panel values a frame reads. The shell copies them from the panel
// before every frame; the bench tool sets them directly.
struct FrameSettingsRecord {
    uint8_t draw_model;             // 0..14
    uint8_t motion_blur;            // 0 = blur the previous image, 1 = clear
    uint8_t current_object;         // 0 file, 1 heart, 2 tetrahedron, 3.. procedural surfaces
    uint8_t current_segment;        // profile segment outlined for procedural objects, 0 or 1
    uint16_t segment_vertex_count;  // vertices per profile segment of the current surface
};
extern FrameSettingsRecord FrameSettings;

// What the user is dragging in the view; all zero when nothing is.
struct ViewPoint {
    int16_t x, y;
};
extern uint16_t DragVertex;   // index + 1 of the dragged vertex, 0 = none
extern uint16_t DragFace[3];  // dragged face, none while the first two are both 0
extern uint16_t DragEdge[2];  // (first vertex + 1, second vertex), none while both 0
extern ViewPoint DragStart;
extern ViewPoint DragCurrent;
// A drag is in progress while any of the three dragged elements is set.
bool drag_in_progress();
// Back to idle: every drag record zero.
void clear_drag_state();

void render_frame();
// The screen positions the last frame would have had at another scale: its
// rotation, the drag display and the centre, with the frame's own arithmetic
// (at the frame's ViewScale, exactly its TransformedPosition). Writes
// vertex_count entries of out.
void transform_at_scale(float scale, Vec3* out);
// The first two steps of a frame: the ColorBuffer cleared (or blurred, as
// "mot. blur" says) and the DepthBuffer cleared for the draw model. A clear
// that finds the buffers as FrameClear describes them clears only its
// rectangle.
void clear_frame_buffers();

// What the last clear left: while valid, the ColorBuffer at `color` holds 0
// and the DepthBuffer at `depth` holds depth_value at every pixel of the
// width x height view outside `written`, the pixels drawn since (a bound,
// kept by the pipeline's own drawing through mark_frame_written). Anything
// else that writes either buffer, or gives one back or replaces it, calls
// invalidate_frame_clear, and the next clear is a whole one.
struct FrameClearRecord {
    bool valid;
    uint32_t* color;
    int32_t* depth;
    uint16_t width, height;
    int32_t depth_value;
    PixelRect written;
};
extern FrameClearRecord FrameClear;
void invalidate_frame_clear();
// Adds pixels the frame may have written (inside the view) to FrameClear.
void mark_frame_written(const PixelRect& r);
// Smears and fades the ColorBuffer in place, passes times.
void motion_blur(int passes);
