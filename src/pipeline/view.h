// The view's geometry and per-pixel buffers. Fixed at start-up by the shell
// (the screen is measured once and the window never changes size); read by
// the frame pipeline, the editor and the shell every frame.
#pragma once

#include <cstdint>

extern uint16_t ScreenWidth;  // primary screen, pixels
extern uint16_t ScreenHeight;
extern uint16_t RenderWidth;   // ScreenWidth - 400: the view and every per-pixel buffer
extern uint16_t RenderHeight;  // ScreenHeight - 100

struct IntPoint {
    int32_t x, y;
};
struct FloatPoint {
    float x, y;
};

extern IntPoint ScreenCenter;    // (RenderWidth / 2, RenderHeight / 2), truncated
extern FloatPoint ViewClampMax;  // (RenderWidth - 3, RenderHeight - 3)
extern float ViewScale;          // pixels per model unit; zoomed by the panel

// The largest ViewScale zooming in reaches, for a Mesh in canonical form
// (within the cube of half-extent 1); a Mesh reaching further, as mesh
// editing may leave it, allows proportionally less. No rotated coordinate,
// nor any partial sum of the transform, then exceeds sqrt(3) times this in
// pixels, so every screen position stays inside the float range. An infinite
// scale, or infinite positions, would leave nothing to draw, and zooming out
// could never undo it.
constexpr float VIEW_SCALE_MAX = 1e37f;

// W x H entries each; allocated once at start-up, zero-filled.
extern uint32_t* ColorBuffer;  // bytes blue, green, red, fourth
extern int32_t* DepthBuffer;   // 24.8 fixed point, or floats in the float-depth model
extern uint8_t* PickBuffer;    // 6 bytes per pixel
extern uint8_t* ShadowBuffer;  // 1 byte per pixel

// Sets the derived geometry for a measured screen: the render size, the
// centre, the clamp and the initial ViewScale. False if the screen is too
// small to leave a view (narrower than 401 or lower than 101 pixels).
bool set_view_geometry(uint16_t screen_width, uint16_t screen_height);
