// The two objects built into the program: a heart and a tetrahedron.
// Each loader replaces the whole Mesh; the caller then refreshes the
// derived geometry.
#pragma once

#include <cstdint>

#include "mesh/mesh.h"

struct ShortVertex {
    int16_t x, y, z;
};

constexpr int HEART_VERTEX_COUNT = 76;
constexpr int HEART_FACE_COUNT = 109;
extern const ShortVertex HEART_VERTICES[HEART_VERTEX_COUNT];
extern const Face HEART_FACES[HEART_FACE_COUNT];

constexpr int TETRAHEDRON_VERTEX_COUNT = 4;
constexpr int TETRAHEDRON_FACE_COUNT = 4;
extern const Vec3 TETRAHEDRON_VERTICES[TETRAHEDRON_VERTEX_COUNT];
extern const Face TETRAHEDRON_FACES[TETRAHEDRON_FACE_COUNT];

void load_heart();
void load_tetrahedron();
