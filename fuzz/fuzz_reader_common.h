// One libFuzzer input through the shell's calling order: count pass,
// allocation, load pass, with checks that turn a reader fault into a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/mesh.h"

template <typename Count, typename Load>
int fuzz_one_object_file(const uint8_t* data, size_t size, Count count, Load load) {
    if (!count(data, size)) return 0;
    // Sanity cap: every vertex and every face takes more than one byte in
    // either format, so accepted counts beyond the input size are a reader
    // fault, not a file worth allocating for.
    if (Mesh.vertex_count < 2 || Mesh.face_count < 1 || Mesh.vertex_count > size || Mesh.face_count > size) {
        __builtin_trap();
    }
    allocate_mesh_arrays();
    load(data, size);
    // What the frame pipeline relies on: every index names an existing vertex.
    for (uint32_t j = 0; j < Mesh.face_count; ++j) {
        const Face& f = FaceIndices[j];
        if (f.a >= Mesh.vertex_count || f.b >= Mesh.vertex_count || f.c >= Mesh.vertex_count) __builtin_trap();
    }
    return 0;
}
