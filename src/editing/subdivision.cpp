#include "editing/subdivision.h"

#include <cstring>

#include "maps/textures.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/face_loop.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"

void displace_mesh() {
    const int n = Mesh.vertex_count;
    for (int i = 0; i < n; ++i) {
        // A coordinate of 512 (a planar projection at exactly +1) is held at
        // the map's last row or column instead of reading the next row's
        // first texel or past the map's end.
        const uint32_t texel = map_texel(TextureMap, TexCoord[i].u, TexCoord[i].v);
        if ((texel & 0x00FFFFFFu) == 0x00FFFFFFu) {
            continue;  // white does not move, whatever its fourth byte
        }
        const int sum = int(texel & 0xFF) + int((texel >> 8) & 0xFF) + int((texel >> 16) & 0xFF);
        const float k = float(sum) / DISPLACEMENT_DIVISOR;
        Vec3& p = VertexPosition[i];
        const Vec3& normal = VertexNormal[i];
        p.x = p.x + k * normal.x;
        p.y = p.y + k * normal.y;
        p.z = p.z + k * normal.z;
    }
}

namespace {

// The split edges of one run, in an open-addressing table keyed on the
// unordered pair of end vertices: a lookup in either direction finds the one
// record the edge got when it was first split, in constant expected time.
// (Scanning a list of records instead costs in the order of the square of the
// number of split edges: some 600 ms at 15000 faces against a few here.)
struct SubdivisionRun {
    Vec3* positions;
    EdgeMidpoint* slots;  // midpoint 0 marks a free slot: a midpoint is always a new vertex
    uint32_t slot_mask;   // slot count - 1, a power of two at least twice the records
    uint16_t next_vertex;
};

uint32_t slot_count_for(int records) {
    uint32_t n = 16;
    while (n < 2 * uint32_t(records)) n *= 2;
    return n;
}

uint32_t edge_slot(uint16_t p, uint16_t q, uint32_t mask) {
    const uint32_t key = p < q ? uint32_t(p) << 16 | q : uint32_t(q) << 16 | p;
    return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

bool in_view(const Vec3& p) {
    return p.x >= 0.0f && p.x < SUBDIVISION_WINDOW && p.y >= 0.0f && p.y < SUBDIVISION_WINDOW;
}

uint16_t midpoint(SubdivisionRun& run, uint16_t p, uint16_t q) {
    uint32_t at = edge_slot(p, q, run.slot_mask);
    for (;; at = (at + 1) & run.slot_mask) {
        const EdgeMidpoint& e = run.slots[at];
        if (e.midpoint == 0) {
            break;
        }
        if ((e.first == p && e.second == q) || (e.first == q && e.second == p)) {
            return e.midpoint;
        }
    }
    const uint16_t m = run.next_vertex++;
    const Vec3 a = run.positions[p], b = run.positions[q];
    run.positions[m] = {a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f, a.z + (b.z - a.z) * 0.5f};
    run.slots[at] = {p, q, m};
    return m;
}

}  // namespace

void subdivide_mesh() {
    const int vertex_count = Mesh.vertex_count, face_count = Mesh.face_count;
    if (vertex_count > SUBDIVISION_LIMIT || face_count > SUBDIVISION_LIMIT) {
        return;
    }
    // Working storage for the largest result: every face split, three new
    // vertices each.
    const size_t position_capacity = size_t(vertex_count) + 3 * size_t(face_count);
    Vec3* positions = static_cast<Vec3*>(mesh_block_allocate(position_capacity * sizeof(Vec3)));
    Face* faces = static_cast<Face*>(mesh_block_allocate(4 * size_t(face_count) * sizeof(Face)));
    const uint32_t slot_count = slot_count_for(3 * face_count);
    EdgeMidpoint* slots = static_cast<EdgeMidpoint*>(mesh_block_allocate(slot_count * sizeof(EdgeMidpoint)));

    // The refinement happens in the screen space of the last frame. Zoomed
    // out below the start-up scale, those positions crowd into the view's
    // centre, where single precision can no longer keep distinct vertices
    // apart (jeep1.3ds keeps 949 of its 4374 after 100 presses of zoom out);
    // there the positions and the in-view test are those the frame would
    // have had at the start-up scale, which the refresh rescales all the
    // same. At the start-up scale and above nothing changes.
    if (ViewScale < start_view_scale()) {
        transform_at_scale(start_view_scale(), positions);
    } else {
        for (int i = 0; i < vertex_count; ++i) {
            positions[i] = TransformedPosition[i];
        }
    }
    SubdivisionRun run = {positions, slots, slot_count - 1, uint16_t(vertex_count)};
    int new_face_count = 0;
    for (int f = 0; f < face_count; ++f) {
        const Face face = FaceIndices[f];
        const bool valid = face.a < vertex_count && face.b < vertex_count && face.c < vertex_count;
        if (!valid || !(in_view(positions[face.a]) || in_view(positions[face.b]) || in_view(positions[face.c]))) {
            faces[new_face_count++] = face;  // a face naming a missing vertex is kept, never read through
            continue;
        }
        const uint16_t ab = midpoint(run, face.a, face.b);
        const uint16_t bc = midpoint(run, face.b, face.c);
        const uint16_t ca = midpoint(run, face.a, face.c);
        faces[new_face_count++] = {ca, face.a, ab};
        faces[new_face_count++] = {bc, ab, face.b};
        faces[new_face_count++] = {ca, ab, bc};
        faces[new_face_count++] = {bc, face.c, ca};
    }

    // The store gets blocks of exactly its own sizes for the new counts.
    Mesh.vertex_count = run.next_vertex;
    Mesh.face_count = uint16_t(new_face_count);
    const MeshArraySizes sizes = mesh_array_sizes(Mesh.vertex_count, Mesh.face_count);
    Vec3* vertex_position = static_cast<Vec3*>(mesh_block_allocate(sizes.vertex_position));
    Face* face_indices = static_cast<Face*>(mesh_block_allocate(sizes.face_indices));
    std::memcpy(vertex_position, positions, size_t(Mesh.vertex_count) * sizeof(Vec3));
    std::memcpy(face_indices, faces, size_t(Mesh.face_count) * sizeof(Face));
    replace_mesh_primaries(vertex_position, sizes.vertex_position, face_indices, sizes.face_indices);
    mesh_block_release(slots);
    mesh_block_release(faces);
    mesh_block_release(positions);
}

void displace_and_refresh(uint8_t projection) {
    displace_mesh();
    refresh_derived_geometry(projection);
}

void subdivide_and_refresh(uint8_t projection) {
    if (Mesh.vertex_count > SUBDIVISION_LIMIT || Mesh.face_count > SUBDIVISION_LIMIT) {
        return;
    }
    subdivide_mesh();
    reallocate_derived_arrays();
    refresh_derived_geometry(projection);
}
