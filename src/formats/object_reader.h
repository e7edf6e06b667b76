// Choosing the reader for an object file image and running it: the count
// pass, the allocation of the Mesh arrays, the load pass.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ObjectFileKind : uint8_t {
    asc,
    three_ds,  // the first two bytes, little-endian, are the main chunk's 0x4D4D
};

// 3DS when the image starts with the main chunk's identifier, ASC otherwise
// (also for an image of fewer than two bytes).
ObjectFileKind object_file_kind(const uint8_t* image, size_t size);

// Count pass of the kind's reader; if it accepts, allocate_mesh_arrays and the
// load pass. Returns false, with the Mesh untouched, when the count pass
// rejects the image (an empty or missing image included).
bool load_object_image(const uint8_t* image, size_t size, ObjectFileKind kind);
