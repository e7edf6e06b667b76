// Dragging single vertices, faces or edges of the Mesh in the view. Every
// frame while editing, each pickable element gets a small marker in the
// ColorBuffer and its identity under the same pixels of the PickBuffer; a
// press on a marker starts a drag (the drag state of the frame pipeline), and
// the release maps the moved screen positions back into model space.
#pragma once

#include <cstdint>

// The values of the "edit mesh." item; the caller passes the current one.
enum EditMode : uint8_t {
    EDIT_OFF = 0,
    EDIT_VERTEX = 1,  // "vert"
    EDIT_FACE = 2,    // "face"
    EDIT_EDGE = 3,    // "edge"
};

// Yellow: blue 0, green 255, red 255, fourth byte 0.
constexpr uint32_t MARKER_COLOR = 0x00FFFF00;

// The PickBuffer's entry for view pixel (x, y) is entry y * RenderWidth + x
// in the layout of the edit mode; an all-zero entry is empty.
struct VertexPick {            // "vert"
    uint16_t vertex_plus_one;  // so that vertex 0 differs from an empty pixel
};
struct EdgePick {  // "edge"; empty while both are 0
    uint16_t first, second;
};
struct FacePick {  // "face"; empty while a and b are both 0
    uint16_t a, b, c;
};
static_assert(sizeof(VertexPick) == 2 && sizeof(EdgePick) == 4 && sizeof(FacePick) == 6);

// All RenderWidth * RenderHeight * 6 bytes of the PickBuffer to 0.
void clear_pick_buffer();
// The markers of the mode's elements, from the TransformedPosition of the
// frame just drawn: 6 x 6 pixels around each rounded centre, drawn only where
// the centre lies more than 4 pixels inside the view. Later markers cover
// earlier ones.
void draw_edit_markers(uint8_t mode);
// A left press at view point (x, y): over a marker, the element under it
// becomes the drag and DragStart = DragCurrent = (x, y). Nothing otherwise.
void edit_press(uint8_t mode, int x, int y);
// A left release at view point (x, y), any values, during a drag. Over any
// marker of the mode, the dragged vertices recorded in the drag state (not
// those of the mode) move to where the last frame showed them, at their
// screen depth. Nothing moves when the release is outside the view or over
// an empty pixel, when editing was switched off during the drag, when the
// frame's matrix cannot be inverted, or when a recorded vertex is no longer
// in the Mesh. The caller clears the drag state afterwards.
void edit_release(uint8_t mode, int x, int y);
