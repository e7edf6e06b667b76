// Whole-mesh edits of "do displ." and "do triang.": raising every vertex
// along its normal by the texture's brightness, and splitting every face in
// view into four. Both replace VertexPosition; the derived geometry is
// refreshed afterwards, which also brings the result back to unit size.
#pragma once

#include <cstdint>

// A texel's blue + green + red (0..764) over this is the step along the normal.
constexpr float DISPLACEMENT_DIVISOR = 5800.0f;
// Largest vertex_count and face_count "do triang." accepts: four faces and at
// most three new vertices per face then stay within 64000.
constexpr uint16_t SUBDIVISION_LIMIT = 16000;
// A vertex is in view for the subdivision when 0 <= x < 2000 and
// 0 <= y < 2000 in the last frame's screen pixels.
constexpr float SUBDIVISION_WINDOW = 2000.0f;

// One split edge of a subdivision run: its end vertices and the new vertex
// halfway between them.
struct EdgeMidpoint {
    uint16_t first, second, midpoint;
};

// Moves every vertex not on a white texel along its VertexNormal by the
// texel's brightness sum over DISPLACEMENT_DIVISOR.
void displace_mesh();
// Replaces the Mesh by the last frame's screen positions with every face in
// view split into four (shared edges share their midpoint). Below the
// start-up ViewScale the positions and the in-view test are those the last
// frame would have had at the start-up scale (same rotation, centre and drag
// display), so that a tiny zoom does not merge vertices. Does nothing when
// either count exceeds SUBDIVISION_LIMIT. Leaves the derived arrays sized for
// the old counts.
void subdivide_mesh();

// The two commands: the edit, then (for the subdivision, after reallocating
// the derived arrays for the new counts) the refresh of the derived geometry
// with the given texture projection. The subdivision command does nothing on
// a Mesh above SUBDIVISION_LIMIT.
void displace_and_refresh(uint8_t projection);
void subdivide_and_refresh(uint8_t projection);
