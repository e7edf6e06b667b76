// The fifteen draw models: one table entry each, which the face loop, the
// frame clear, the shell's caption, the bench tool and the tests all derive
// from. Adding a technique means filling in its entry, nothing else.
#pragma once

#include <cstdint>

#include "raster/raster.h"

enum DrawModelId : uint8_t {
    MODEL_NODES = 0,
    MODEL_FLAT = 1,
    MODEL_GOURAUD = 2,
    MODEL_ENVIRONMENT = 3,
    MODEL_BUMP = 4,
    MODEL_TEXTURE = 5,
    MODEL_GOURAUD_TEXTURE = 6,
    MODEL_DOUBLE_TEXTURE = 7,
    MODEL_BUMP_TEXTURE = 8,
    MODEL_GOURAUD_LINE = 9,
    MODEL_FLAT_FLOAT_DEPTH = 10,
    MODEL_TEXTURED_LINE_ENVIRONMENT = 11,
    MODEL_TEXTURED_LINE = 12,
    MODEL_SIMPLE_LINE = 13,
    MODEL_SHADOW = 14,
};

constexpr int DRAW_MODEL_COUNT = 15;
constexpr int DRAW_MODEL_NAME_LENGTH = 36;

// What the DepthBuffer is cleared to before the faces are drawn.
enum class DepthClear : uint8_t {
    fixed,   // DEPTH_CLEAR_FIXED, 24.8 fixed point
    float_,  // DEPTH_CLEAR_FLOAT, single precision
};

// One face as the face loop hands it over: its three vertex indices (all
// below vertex_count), their rounded screen points and depths, and its
// position in face order.
struct FaceInput {
    uint16_t index[3];
    ScreenPoint p[3];
    int16_t z[3];
    uint16_t face;
};

using FaceFunction = void (*)(const FaceInput& face, const RasterTarget& target);
// Every face whose indices lie below vertex_count to the model's face
// function, in face order (draw_each_face in face_loop.h).
using FaceLoop = void (*)(const RasterTarget& target, int vertex_count);
// Fills the per-vertex values (face_loop.h) the face function reads, for
// vertices 0 .. vertex_count - 1, or its per-face values, once per frame
// before the first face.
using VertexFunction = void (*)(int vertex_count);

struct DrawModel {
    uint8_t number;                         // its value of "dr. model"
    char name[DRAW_MODEL_NAME_LENGTH + 1];  // printed at (10, 10), always 36 characters
    DepthClear depth_clear;
    FaceLoop draw_faces;              // draw_each_face of its face function; null only while the technique is not built
    VertexFunction prepare_vertices;  // null when the face function needs no per-vertex values
};

extern const DrawModel DrawModels[DRAW_MODEL_COUNT];

inline bool draw_model_built(int model) {
    return model >= 0 && model < DRAW_MODEL_COUNT && DrawModels[model].draw_faces != nullptr;
}
