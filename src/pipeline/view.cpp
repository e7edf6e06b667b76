/*
 * Defines the view's globals and derives its geometry from the screen size; the buffer pointers
 * only start as null here.
 */
#include "pipeline/view.h"

uint16_t ScreenWidth = 0;
uint16_t ScreenHeight = 0;
uint16_t RenderWidth = 0;
uint16_t RenderHeight = 0;
IntPoint ScreenCenter = {0, 0};
FloatPoint ViewClampMax = {0.0f, 0.0f};
float ViewScale = 0.0f;
uint32_t* ColorBuffer = nullptr;
int32_t* DepthBuffer = nullptr;
uint8_t* PickBuffer = nullptr;
uint8_t* ShadowBuffer = nullptr;

float start_view_scale() {
    return float(RenderHeight / 2);
}

bool set_view_geometry(uint16_t screen_width, uint16_t screen_height) {
    // Tested before any write, so a refused screen leaves the old geometry intact.
    if (screen_width < 401 || screen_height < 101) {
        return false;
    }
    ScreenWidth = screen_width;
    ScreenHeight = screen_height;
    RenderWidth = uint16_t(screen_width - 400);
    RenderHeight = uint16_t(screen_height - 100);
    ScreenCenter = {RenderWidth / 2, RenderHeight / 2};
    ViewClampMax = {float(RenderWidth - 3), float(RenderHeight - 3)};
    // Reads the RenderHeight set above: 980 rows give 490.
    ViewScale = start_view_scale();
    return true;
}

float largest_view_scale(float reach) {
    // The larger coordinate leaves less room: centre (760, 490) and reach 2 give 32006 / 2 =
    // 16003.
    const int32_t centre = ScreenCenter.x > ScreenCenter.y ? ScreenCenter.x : ScreenCenter.y;
    return (SCREEN_COORDINATE_MAX - 1.0f - float(centre)) / reach;
}
