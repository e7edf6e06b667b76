// 3DS chunk files: the subset that holds triangle meshes (main chunk, editor,
// named objects, their triangle mesh with its vertex and face lists). All
// mesh objects of a file are merged into the one Mesh.
//
// Both reader passes work on the whole file image in memory and never read at
// or beyond image + size. Usage: count_3ds_objects, then (if accepted)
// allocate_mesh_arrays, load_3ds_objects, refresh_derived_geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t CHUNK_MAIN = 0x4D4D;
constexpr uint16_t CHUNK_EDITOR = 0x3D3D;
constexpr uint16_t CHUNK_OBJECT = 0x4000;
constexpr uint16_t CHUNK_TRIANGLE_MESH = 0x4100;
constexpr uint16_t CHUNK_VERTEX_LIST = 0x4110;
constexpr uint16_t CHUNK_FACE_LIST = 0x4120;

// Identifier (2 bytes) and length of the whole chunk (4 bytes), little-endian.
constexpr size_t CHUNK_HEADER_BYTES = 6;

// Walks every mesh object of the image and, if it is usable, sets
// Mesh.vertex_count and Mesh.face_count to the totals and returns true.
// Rejects (returns false, Mesh untouched) when the main chunk's length differs
// from size, a total exceeds 65535, a face index is not less than the vertex
// count of its own object, or the walk yields no face or fewer than two
// vertices. A total past 65535 is also recorded in ObjectRefusal, with both
// totals over the whole file.
bool count_3ds_objects(const uint8_t* image, size_t size);

// Same walk; fills VertexPosition and FaceIndices, which must be allocated for
// the counts the count pass set. Never writes more records than those counts.
void load_3ds_objects(const uint8_t* image, size_t size);

// The current Mesh (model-space VertexPosition and FaceIndices) as one 3DS
// image holding a single unnamed mesh object: 41 + 12*V + 8*F bytes.
void build_3ds_image(std::vector<uint8_t>& image);

// Writes build_3ds_image's bytes to path, replacing an existing file only once
// the whole image is on disk. False on failure (FileWriteReason says why),
// which leaves an old file intact.
bool write_3ds_file(const char* path);
