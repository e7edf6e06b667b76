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

// Screen positions are rounded to signed 16-bit integers for the
// rasterizers; anything beyond becomes -32768 and its faces are not drawn.
constexpr float SCREEN_COORDINATE_MAX = 32767.0f;

// The largest ViewScale zooming in may reach for a Mesh whose farthest vertex
// lies reach model units from the model origin: in every pose that vertex
// lands at most reach * scale from the view's centre, so the centre plus
// that stays inside the 16-bit screen range, with one pixel to spare for the
// rounding of the single-precision transform. Depths (reach * scale at most)
// stay inside too.
float largest_view_scale(float reach);

// W x H entries each; allocated once at start-up, zero-filled.
extern uint32_t* ColorBuffer;  // bytes blue, green, red, fourth
extern int32_t* DepthBuffer;   // 24.8 fixed point, or floats in the float-depth model
extern uint8_t* PickBuffer;    // 6 bytes per pixel
extern uint8_t* ShadowBuffer;  // 1 byte per pixel

// The ViewScale of the start-up: RenderHeight / 2 (integer halving, then
// converted). The zoom commands change ViewScale from there.
float start_view_scale();

// Sets the derived geometry for a measured screen: the render size, the
// centre, the clamp and the initial ViewScale. False if the screen is too
// small to leave a view (narrower than 401 or lower than 101 pixels).
bool set_view_geometry(uint16_t screen_width, uint16_t screen_height);
