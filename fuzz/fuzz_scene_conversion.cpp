// The conversion of an importer's scene into the Mesh (index checks,
// placement, welding, simplification, limits) on scenes built from the fuzz
// bytes. No byte reaches the importer's parsers: their faults are theirs.
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/object_import.h"
#include "formats/object_reader.h"
#include "mesh/mesh.h"

namespace {

// Bytes in order; 0 once they are used up.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t p;
    uint8_t byte() { return p < size ? data[p++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    float raw_float() {
        uint32_t bits = uint32_t(word()) | uint32_t(word()) << 16;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cursor in = {data, size, 0};
    const uint8_t shape = in.byte();
    const uint32_t mesh_count = shape & 3;          // 0..3 meshes
    const bool raw_positions = shape & 4;           // any float bits, or small integers that often weld
    // Many placements of one mesh reach past the limit and the simplifier.
    const bool many_nodes = shape & 8;
    const uint32_t node_count = many_nodes ? 1 + in.word() % 700 : 1 + (shape >> 4) % 8;

    std::vector<std::vector<float>> positions(mesh_count);
    std::vector<std::vector<uint32_t>> triangles(mesh_count);
    std::vector<SceneMesh> meshes(mesh_count);
    for (uint32_t m = 0; m < mesh_count; ++m) {
        const uint32_t vertices = in.byte();
        const uint32_t count = in.byte();
        for (uint32_t i = 0; i < 3 * vertices; ++i) {
            positions[m].push_back(raw_positions ? in.raw_float() : float(int8_t(in.byte())));
        }
        // A byte of 255 names the vertex just past the last, which the
        // conversion must refuse; every other byte names one that exists.
        for (uint32_t i = 0; i < 3 * count; ++i) {
            const uint8_t b = in.byte();
            triangles[m].push_back(b == 255 ? vertices : b % (vertices ? vertices : 1));
        }
        meshes[m] = {vertices ? positions[m].data() : nullptr, vertices, count ? triangles[m].data() : nullptr,
                     count};
    }
    std::vector<std::vector<uint32_t>> placed(node_count);
    std::vector<SceneNode> nodes(node_count);
    for (uint32_t n = 0; n < node_count; ++n) {
        SceneNode& node = nodes[n];
        std::memcpy(node.transform, IDENTITY, sizeof IDENTITY);
        const uint8_t kind = in.byte();
        if (kind & 1) {
            // Moved along the axes: separate copies that do not weld.
            node.transform[3] = float(n) * 300;
            node.transform[7] = float(kind >> 4);
        }
        // In small scenes any transform at all, overflowing ones included.
        if (!many_nodes && (kind & 2)) {
            for (float& v : node.transform) v = in.raw_float();
        }
        const uint32_t listed = (kind >> 2) & 3;
        for (uint32_t k = 0; k < listed; ++k) {
            const uint8_t b = in.byte();  // 255: a mesh that is not there
            placed[n].push_back(b == 255 ? mesh_count : b % (mesh_count ? mesh_count : 1));
        }
        node.meshes = placed[n].empty() ? nullptr : placed[n].data();
        node.mesh_count = uint32_t(placed[n].size());
    }

    ImportedMesh out;
    if (!convert_scene({meshes.empty() ? nullptr : meshes.data(), mesh_count, nodes.data(), node_count}, out)) {
        return 0;
    }
    // What the store and the frame pipeline rely on.
    if (out.faces.empty() || out.positions.size() < 2 || out.faces.size() > MESH_RECORD_LIMIT ||
        out.positions.size() > MESH_RECORD_LIMIT) {
        __builtin_trap();
    }
    for (const Vec3& p : out.positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
    }
    for (const Face& f : out.faces) {
        if (f.a >= out.positions.size() || f.b >= out.positions.size() || f.c >= out.positions.size()) {
            __builtin_trap();
        }
    }
    if (out.simplified != (out.welded_face_count > MESH_RECORD_LIMIT || out.welded_vertex_count > MESH_RECORD_LIMIT)) {
        __builtin_trap();
    }
    // Into the store as the reader table does it.
    if (!load_object_source({nullptr, 0, &out}, ObjectFileKind::imported)) __builtin_trap();
    if (Mesh.vertex_count != out.positions.size() || Mesh.face_count != out.faces.size()) __builtin_trap();
    return 0;
}
