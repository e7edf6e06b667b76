// Draw model 14, "Shadow + spot light": a pre-pass that draws a textured
// floor filling the view and darkens it under the Mesh's shadow, and the
// per-vertex color of the point light that the face loop hands to the
// Gouraud rasterizer.
#pragma once

#include <cstdint>

#include "math/kernels.h"
#include "pipeline/view.h"
#include "raster/raster.h"

// Depth of the floor at all four corners: behind every vertex of the Mesh in
// its canonical form, so the Mesh covers floor and shadow where it lies over
// them.
constexpr int16_t FLOOR_DEPTH = 5500;

// Subtracted bytewise, saturating at 0, from every shadowed pixel: 175 from
// each of the four bytes, so a floor pixel (200, 100, 50, 255) becomes
// (25, 0, 0, 80).
constexpr uint32_t SHADOW_COLOR = 0xAFAFAFAFu;

// The highlight term is the light's cosine to this power, formed by squaring
// five times.
constexpr int SPOT_EXPONENT = 32;

// The shadow's screen point of a centre-relative position p: the direction
// from the light to p, normalised, gives shadow_matrix(plane, direction);
// p transformed by it is rounded (halves to even), moved by the centre and
// held within the signed 16-bit range (not-a-number positions land at
// -32768).
ScreenPoint shadow_point(const Vec3& p, const Vec4& light, const Vec4& plane, IntPoint centre);

// Floor, marks cleared, and one shadow triangle per face in face order.
// Runs inside render_frame while TransformedPosition is still relative to
// the view's centre. Writes the ColorBuffer, the DepthBuffer (the floor) and
// the ShadowBuffer.
void shadow_pass();

// The color of the spot light (SpotLightPosition, light 0's colors) at a
// vertex at screen position `position` with rotated normal `normal`; each
// channel 0..255.
ChannelColor spot_light_color(const Vec3& position, const Vec3& normal);
