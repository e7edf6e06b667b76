/*
 * Tells the formats apart by the first two bytes, then runs the matching reader in a fixed order:
 * the count pass sets the sizes, the arrays are allocated for them, and the load pass fills them
 * from the same image.
 */
#include "formats/object_reader.h"

#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "mesh/mesh.h"

ObjectFileKind object_file_kind(const uint8_t* image, size_t size) {
    // The size test must precede the byte reads.
    if (image && size >= 2 && uint16_t(image[0] | image[1] << 8) == CHUNK_MAIN) {
        return ObjectFileKind::three_ds;
    }
    return ObjectFileKind::asc;
}

bool load_object_image(const uint8_t* image, size_t size, ObjectFileKind kind) {
    if (!image || size == 0) {
        return false;
    }
    switch (kind) {
        case ObjectFileKind::three_ds:
            if (!count_3ds_objects(image, size)) {
                return false;
            }
            allocate_mesh_arrays();
            load_3ds_objects(image, size);
            return true;
        case ObjectFileKind::asc:
            if (!count_asc_object(image, size)) {
                return false;
            }
            allocate_mesh_arrays();
            load_asc_object(image, size);
            return true;
    }
    return false;
}
