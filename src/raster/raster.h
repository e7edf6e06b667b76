// Triangle rasterizers: scan conversion of one face into the ColorBuffer and
// DepthBuffer. Every routine sorts its vertices by y itself, draws either
// winding, keeps no state between calls and writes only pixels inside
// [0, width) x [0, height), whatever coordinates it is given.
#pragma once

#include <cstdint>

#include "math/map_grid.h"

// A vertex on the screen in whole pixels of the view; may lie far outside it.
struct ScreenPoint {
    int16_t x, y;
};

// The buffers a rasterizer draws into; pixel (x, y) is entry y * width + x.
struct RasterTarget {
    uint32_t* color;  // width * height pixels, 0xAARRGGBB (bytes B, G, R, A in memory)
    int32_t* depth;   // width * height entries: 24.8 fixed point, or floats (bit patterns) in the float-depth model
    uint8_t* shadow;  // width * height marks of the shadow pass: 0 = not yet darkened, 1 = darkened
    int32_t width, height;
};

// Color channels 0..255 each, carried as 16-bit values.
struct ChannelColor {
    uint16_t blue, green, red;
};

// Clear values of the DepthBuffer. A vertex depth is a signed 16-bit value, so
// a drawn fixed-point depth never exceeds 32767 * 256 and always passes
// against the fixed clear value.
constexpr int32_t DEPTH_CLEAR_FIXED = 0x13880000;
constexpr float DEPTH_CLEAR_FLOAT = 6000.1f;

// One color (alpha forced to 255), fixed-point depth test and depth write.
void draw_flat_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                        uint32_t color, const RasterTarget& t);

// One color (alpha forced to 255) with single-precision depth; t.depth holds floats.
void draw_flat_triangle_float_depth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1, float z2,
                                    uint32_t color, const RasterTarget& t);

// Subtracts color bytewise (saturating at 0) from every pixel under the
// triangle whose shadow mark is still 0, then sets the mark. No depth; row 0 is
// never touched. Reads and writes t.color and t.shadow only.
void draw_shadow_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t color, const RasterTarget& t);

// Blue, green and red interpolated from the vertex colors, alpha 255,
// fixed-point depth test and depth write.
void draw_gouraud_triangle(ScreenPoint p0, int16_t z0, ChannelColor c0, ScreenPoint p1, int16_t z1, ChannelColor c1,
                           ScreenPoint p2, int16_t z2, ChannelColor c2, const RasterTarget& t);

// Texels of one 512 x 512 map (MAP_TEXEL_COUNT entries), copied unchanged at
// the affinely interpolated texel coordinates, fixed-point depth test and
// depth write. A triangle with any coordinate outside 0..511 is not drawn.
void draw_textured_triangle(ScreenPoint p0, int16_t z0, TexelCoord uv0, ScreenPoint p1, int16_t z1, TexelCoord uv1,
                            ScreenPoint p2, int16_t z2, TexelCoord uv2, const uint32_t* map, const RasterTarget& t);
