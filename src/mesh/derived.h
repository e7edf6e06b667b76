// Brings any Mesh into canonical form: centred on the origin, largest
// half-extent 1, unit face and vertex normals, texel coordinates.
#pragma once

#include <cstdint>

// Texel-coordinate projections, the values of the "tex. mapp." item.
enum TextureProjection : uint8_t {
    PROJECTION_XY = 0,
    PROJECTION_XZ = 1,  // u from y, v from z
    PROJECTION_YZ = 2,  // u from z, v from y
    PROJECTION_SPHERICAL = 3,
};

void normalize_positions();
void compute_face_normals();
void compute_vertex_normals();
// Every coordinate is clamped to 0..511 so no consumer can address a texel
// outside the 512 x 512 maps (a unit coordinate would otherwise give 512).
void compute_texture_coordinates(uint8_t projection);
// The four steps above in order; projection is the current "tex. mapp." value.
void refresh_derived_geometry(uint8_t projection);
