/*
 * Owns the single mesh: global counts, the array pointers and a record of the block sizes behind
 * them. Sizes are computed from the counts in Mesh, so those must be set before allocating. A
 * producer either has all arrays replaced at once, or hands over finished positions and faces and
 * then has the derived arrays rebuilt. Both ways free the old blocks, so pointers kept from before
 * are dead.
 */
#include "mesh/mesh.h"

#include <cstdio>
#include <cstdlib>

MeshCounts Mesh = {0, 0};
Vec3* VertexPosition = nullptr;
Face* FaceIndices = nullptr;
Vec3* FaceNormal = nullptr;
Vec3* VertexNormal = nullptr;
Vec3* RotatedNormal = nullptr;
Vec3* TransformedPosition = nullptr;
TexelCoord* TexCoord = nullptr;
MeshArraySizes MeshAllocated = {};

MeshArraySizes mesh_array_sizes(uint16_t vertex_count, uint16_t face_count) {
    const size_t v = vertex_count, f = face_count;
    // The values follow the field order of MeshArraySizes. Four vertices and four faces give 68,
    // 24, 48, 48, 48, 68 and 36 bytes.
    return {12 * v + MESH_ARRAY_SLACK, 6 * f, 12 * f, 12 * v, 12 * v, 12 * v + MESH_ARRAY_SLACK,
            4 * v + MESH_ARRAY_SLACK};
}

void* mesh_block_allocate(size_t bytes) {
    // A zero-sized request still yields a distinct block, so a Mesh of zero
    // faces never leaves a null array behind.
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) {
        std::fprintf(stderr, "tessaline: out of memory for the mesh (%zu bytes)\n", bytes);
        std::exit(1);
    }
    return p;
}

void mesh_block_release(void* block) {
    std::free(block);
}

namespace {

template <typename T>
void replace_block(T*& array, size_t bytes) {
    // The old contents are lost, not copied. The pointer is cleared before allocating because a
    // failed allocation calls std::exit, whose handlers would otherwise find a freed block.
    mesh_block_release(array);
    array = nullptr;
    array = static_cast<T*>(mesh_block_allocate(bytes));
}

void allocate_derived(const MeshArraySizes& s) {
    replace_block(FaceNormal, s.face_normal);
    replace_block(VertexNormal, s.vertex_normal);
    replace_block(RotatedNormal, s.rotated_normal);
    replace_block(TransformedPosition, s.transformed_position);
    replace_block(TexCoord, s.tex_coord);
    MeshAllocated.face_normal = s.face_normal;
    MeshAllocated.vertex_normal = s.vertex_normal;
    MeshAllocated.rotated_normal = s.rotated_normal;
    MeshAllocated.transformed_position = s.transformed_position;
    MeshAllocated.tex_coord = s.tex_coord;
}

}  // namespace

void allocate_mesh_arrays() {
    const MeshArraySizes s = mesh_array_sizes(Mesh.vertex_count, Mesh.face_count);
    replace_block(VertexPosition, s.vertex_position);
    replace_block(FaceIndices, s.face_indices);
    MeshAllocated.vertex_position = s.vertex_position;
    MeshAllocated.face_indices = s.face_indices;
    allocate_derived(s);
}

void reallocate_derived_arrays() {
    allocate_derived(mesh_array_sizes(Mesh.vertex_count, Mesh.face_count));
}

// The new blocks must not be the ones currently held, since those are freed first. The derived
// arrays keep their old size until reallocate_derived_arrays runs.
void replace_mesh_primaries(Vec3* positions, size_t position_bytes, Face* faces, size_t face_bytes) {
    mesh_block_release(VertexPosition);
    mesh_block_release(FaceIndices);
    VertexPosition = positions;
    FaceIndices = faces;
    MeshAllocated.vertex_position = position_bytes;
    MeshAllocated.face_indices = face_bytes;
}

void release_mesh_arrays() {
    mesh_block_release(VertexPosition);
    mesh_block_release(FaceIndices);
    mesh_block_release(FaceNormal);
    mesh_block_release(VertexNormal);
    mesh_block_release(RotatedNormal);
    mesh_block_release(TransformedPosition);
    mesh_block_release(TexCoord);
    // Null pointers make a second release harmless; the counts in Mesh stay as they were.
    VertexPosition = nullptr;
    FaceIndices = nullptr;
    FaceNormal = VertexNormal = RotatedNormal = TransformedPosition = nullptr;
    TexCoord = nullptr;
    MeshAllocated = {};
}
