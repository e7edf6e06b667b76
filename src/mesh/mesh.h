// The one Mesh: its counts and its seven flat, fixed-stride arrays.
// Record i of every per-vertex array belongs to vertex i, record f of every
// per-face array to face f. Producers set the counts, call
// allocate_mesh_arrays, fill VertexPosition and FaceIndices, then refresh the
// derived geometry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/kernels.h"
#include "math/map_grid.h"

struct Face {
    uint16_t a, b, c;
};

struct MeshCounts {
    uint16_t vertex_count;
    uint16_t face_count;
};

// Bytes behind the last record of VertexPosition, TransformedPosition and
// TexCoord, so that a 16-byte load starting at any record stays inside.
constexpr size_t MESH_ARRAY_SLACK = 20;

constexpr uint16_t SURFACE_VERTEX_CAPACITY = 1440;
constexpr uint16_t SURFACE_FACE_CAPACITY = 2304;

extern MeshCounts Mesh;
extern Vec3* VertexPosition;
extern Face* FaceIndices;
extern Vec3* FaceNormal;
extern Vec3* VertexNormal;
extern Vec3* RotatedNormal;
extern Vec3* TransformedPosition;
extern TexelCoord* TexCoord;

// Byte sizes of the blocks, for the current counts.
struct MeshArraySizes {
    size_t vertex_position, face_indices, face_normal, vertex_normal, rotated_normal, transformed_position, tex_coord;
};
MeshArraySizes mesh_array_sizes(uint16_t vertex_count, uint16_t face_count);
// The block sizes currently held (what was allocated, for tests and checks).
extern MeshArraySizes MeshAllocated;

// Releases all seven arrays and allocates them anew, zero-filled, for the
// current counts. Memory that cannot be obtained ends the program.
void allocate_mesh_arrays();
// Keeps VertexPosition and FaceIndices (already replaced by the caller) and
// allocates the five derived arrays anew for the current counts.
void reallocate_derived_arrays();
// Hands a caller-built VertexPosition / FaceIndices pair to the store, which
// releases the old ones and owns these from now on (block sizes in bytes).
// Blocks must come from mesh_block_allocate.
void replace_mesh_primaries(Vec3* positions, size_t position_bytes, Face* faces, size_t face_bytes);
void release_mesh_arrays();

// Zero-filled memory for mesh blocks; ends the program when none can be had.
void* mesh_block_allocate(size_t bytes);
void mesh_block_release(void* block);
