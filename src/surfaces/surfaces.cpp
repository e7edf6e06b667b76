/*
 * Builds the procedural surfaces in the shared mesh arrays from the sampled profile and the axis
 * handles. rebuild_surface refreshes the samples, then picks and runs a generator. A generator
 * fills one block of 24 x 24 vertices per segment, either sweeping the profile round the axis or
 * laying rings along it, then writes the faces, sets the mesh counts and refreshes the derived
 * geometry. The arrays must already have room for a surface; otherwise the generators return
 * without touching the mesh.
 */
#include "surfaces/surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh/derived.h"
#include "surfaces/profile.h"

uint16_t segment_vertex_count = 0;

namespace {

using L = long double;

Vec3 handle_point(const EditorPoint& p) {
    return {float(p.x), float(p.y), 0.0f};
}

// B - A of the axis handles; its direction is the sweep axis, its length the
// tube radius.
Vec3 axis_difference() {
    return vec3_sub(handle_point(AxisHandle[1]), handle_point(AxisHandle[0]));
}

Face face(int32_t a, int32_t b, int32_t c) {
    return {uint16_t(a), uint16_t(b), uint16_t(c)};
}

}  // namespace

bool mesh_arrays_hold_surfaces() {
    if (!VertexPosition || !FaceIndices) {
        return false;
    }
    // Compares allocated sizes, not the counts in Mesh, because the generators change those counts
    // without reallocating. The block builders write whole blocks with no bounds checks of their
    // own, so this test has to come before them.
    const MeshArraySizes need = mesh_array_sizes(SURFACE_VERTICES_WRITTEN, SURFACE_FACES_WRITTEN);
    const MeshArraySizes& have = MeshAllocated;
    return have.vertex_position >= need.vertex_position && have.face_indices >= need.face_indices &&
           have.face_normal >= need.face_normal && have.vertex_normal >= need.vertex_normal &&
           have.rotated_normal >= need.rotated_normal && have.transformed_position >= need.transformed_position &&
           have.tex_coord >= need.tex_coord;
}

// Axis-angle rotation about n, which must have unit length. For n = (0, 0, 1) and k = 0 the rows
// are (0, 1, 0), (-1, 0, 0) and (0, 0, 1), a quarter turn. A zero n leaves just the sine on the
// diagonal.
Mat3 axis_rotation_matrix(const Vec3& n, int32_t k) {
    // The sine stands where a rotation by theta has its cosine: the matrix
    // turns by 90 degrees minus theta. The tube asks for the same 24 rings'
    // values at every one of its points, so they are taken once.
    struct RingAngle {
        float c, s;
    };
    static const auto RING_ANGLES = [] {
        std::array<RingAngle, 25> a;
        // Entries 0 to 24 serve both builders: the revolution asks for 0 to 23, the tube for 1 to
        // 24.
        for (int32_t i = 0; i < 25; ++i) {
            const L theta = L(RING_STEP) * i;
            a[size_t(i)] = {float(std::sin(theta)), float(std::cos(theta))};
        }
        return a;
    }();
    float c, s;
    if (k >= 0 && k < 25) {
        c = RING_ANGLES[size_t(k)].c;
        s = RING_ANGLES[size_t(k)].s;
    } else {
        const L theta = L(RING_STEP) * k;
        c = float(std::sin(theta));
        s = float(std::cos(theta));
    }
    const L nx = n.x, ny = n.y, nz = n.z, lc = c, ls = s, d = 1.0L - lc;
    Mat3 m;
    m.m[0][0] = float(nx * nx + (1.0L - nx * nx) * lc);
    m.m[0][1] = float(nx * ny * d + nz * ls);
    m.m[0][2] = float(nx * nz * d - ny * ls);
    m.m[1][0] = float(nx * ny * d - nz * ls);
    m.m[1][1] = float(ny * ny + (1.0L - ny * ny) * lc);
    m.m[1][2] = float(ny * nz * d + nx * ls);
    m.m[2][0] = float(nx * nz * d + ny * ls);
    m.m[2][1] = float(ny * nz * d - nx * ls);
    m.m[2][2] = float(nz * nz + (1.0L - nz * nz) * lc);
    return m;
}

void rotate_segment_block(Vec3* block, const SegmentRotationRecord& rotation) {
    // The pivot is the centre of the whole block's bounding box, so a segment turns in place. Tube
    // rings that get no faces still count towards the box.
    Vec3 lo = block[0], hi = block[0];
    for (int32_t i = 1; i < BLOCK_VERTICES; ++i) {
        lo = {std::min(lo.x, block[i].x), std::min(lo.y, block[i].y), std::min(lo.z, block[i].z)};
        hi = {std::max(hi.x, block[i].x), std::max(hi.y, block[i].y), std::max(hi.z, block[i].z)};
    }
    // Written as half the extent plus the minimum, not as the mean of the two.
    const Vec3 centre = {(hi.x - lo.x) / 2.0f + lo.x, (hi.y - lo.y) / 2.0f + lo.y, (hi.z - lo.z) / 2.0f + lo.z};
    const L ax = L(ANGLE_STEP) * rotation.about_x, ay = L(ANGLE_STEP) * rotation.about_y,
            az = L(ANGLE_STEP) * rotation.about_z;
    // The angles go in as x, y, z, while the record stores z first.
    const Mat3 m = mat3_rotation(float(std::sin(ax)), float(std::cos(ax)), float(std::sin(ay)), float(std::cos(ay)),
                                 float(std::sin(az)), float(std::cos(az)));
    for (int32_t i = 0; i < BLOCK_VERTICES; ++i) {
        block[i] = vec3_sub(block[i], centre);
    }
    transform_points(block, m, block, BLOCK_VERTICES);
    for (int32_t i = 0; i < BLOCK_VERTICES; ++i) {
        block[i] = {block[i].x + centre.x, block[i].y + centre.y, block[i].z + centre.z};
    }
}

// Sample j of ring k lands at 24 * k + j. The samples are turned without a translation, so the
// axis runs through the image origin wherever the handles stand; only their direction matters.
void build_revolution_block(int32_t segment, Vec3* block) {
    // Coincident handles give the zero axis; the rings then shrink by the
    // sine instead of turning, which stays finite.
    Vec3 axis = axis_difference();
    vec3_normalize(axis);
    const Vec3* samples = ProfileSamples + PROFILE_SEGMENT_SAMPLES * segment;
    for (int32_t k = 0; k < RING_POINTS; ++k) {
        transform_points(samples, axis_rotation_matrix(axis, k), block + RING_POINTS * k, PROFILE_SEGMENT_SAMPLES);
    }
    rotate_segment_block(block, SegmentRotation[segment]);
}

void build_tube_block(int32_t segment, Vec3* block) {
    const Vec3 d = axis_difference();
    // The handles' reset places (15, 15) and (30, 30) give sqrt(450), about 21.2.
    const float radius = float(std::sqrt(L(d.x) * d.x + L(d.y) * d.y + L(d.z) * d.z));
    for (int32_t r = 0; r < RING_POINTS; ++r) {
        const int32_t i = PROFILE_SEGMENT_SAMPLES * segment + r;
        // For sample 23 the next one is sample 24, the start of segment 1, so the last ring of
        // block 0 faces across to the other curve. The generators give that ring no faces.
        const Vec3 p = ProfileSamples[i];
        // Behind the last sample the origin is taken.
        const Vec3 q = i + 1 < PROFILE_SAMPLE_COUNT ? ProfileSamples[i + 1] : Vec3{0.0f, 0.0f, 0.0f};
        // Coincident samples give the zero direction: the ring collapses
        // towards its centre instead of becoming undefined.
        Vec3 t = vec3_sub(q, p);
        vec3_normalize(t);
        // The half step lies along t and survives the turn unchanged, while the radius in z sweeps
        // a circle. The ring is thus centred between the samples: from (10, 0) to (14, 0) the
        // offset is (2, 0, radius) and the centre (12, 0).
        const Vec3 offset = {float((L(p.x) + q.x) / 2.0L - p.x), float((L(p.y) + q.y) / 2.0L - p.y), radius};
        for (int32_t k = 1; k <= RING_POINTS; ++k) {
            Vec3& v = block[RING_POINTS * r + (k - 1)];
            transform_points(&offset, axis_rotation_matrix(t, k), &v, 1);
            v.x += p.x;
            v.y += p.y;
        }
    }
    rotate_segment_block(block, SegmentRotation[segment]);
}

int32_t add_revolution_grid(Face* faces, int32_t base) {
    int32_t n = 0;
    for (int32_t r = 0; r < RING_POINTS - 1; ++r) {
        for (int32_t c = 0; c < RING_POINTS - 1; ++c) {
            // b + 1 is the next sample on the same ring, b + 24 the same sample on the next ring.
            // The 23 x 23 cells give 1058 faces.
            const int32_t b = base + RING_POINTS * r + c;
            faces[n++] = face(b, b + 24, b + 1);
            faces[n++] = face(b + 1, b + 24, b + 25);
        }
    }
    return n;
}

int32_t add_revolution_seam(Face* faces, int32_t base) {
    int32_t n = 0;
    for (int32_t j = 0; j < RING_POINTS - 1; ++j) {
        // 552 is 23 * 24, the start of the last ring. These 46 faces join it to ring 0 with the
        // grid's winding.
        const int32_t f = base + j, l = base + 552 + j;
        faces[n++] = face(f, f + 1, l);
        faces[n++] = face(l, f + 1, l + 1);
    }
    return n;
}

// rings counts the strips between rings, so one ring more is touched: 22 strips reach vertex base
// + 551. Unlike in the revolution, b + 1 runs round the ring and b + 24 along the curve.
int32_t add_tube_grid(Face* faces, int32_t base, int32_t rings) {
    int32_t n = 0;
    for (int32_t r = 0; r < rings; ++r) {
        for (int32_t c = 0; c < RING_POINTS - 1; ++c) {
            const int32_t b = base + RING_POINTS * r + c;
            faces[n++] = face(b, b + 24, b + 1);
            faces[n++] = face(b + 24, b + 25, b + 1);
        }
    }
    return n;
}

int32_t add_tube_seam(Face* faces, int32_t base, int32_t rings) {
    int32_t n = 0;
    for (int32_t r = 0; r < rings; ++r) {
        const int32_t b = base + RING_POINTS * r;
        // b + 23 and b + 47 are the last points of this ring and the next, so the two faces close
        // the tube between point 23 and point 0.
        faces[n++] = face(b, b + 23, b + 24);
        faces[n++] = face(b + 24, b + 23, b + 47);
    }
    return n;
}

void generate_revolution_surface(uint8_t projection) {
    if (!mesh_arrays_hold_surfaces()) {
        return;
    }
    build_revolution_block(0, VertexPosition);
    build_revolution_block(1, VertexPosition + BLOCK_VERTICES);
    int32_t n = 0;
    // Two passes, for base 0 and 576, add 1058 + 46 faces each, 2208 in all.
    for (int32_t base = 0; base <= BLOCK_VERTICES; base += BLOCK_VERTICES) {
        n += add_revolution_grid(FaceIndices + n, base);
        n += add_revolution_seam(FaceIndices + n, base);
    }
    Mesh.vertex_count = 1152;
    Mesh.face_count = uint16_t(n);
    segment_vertex_count = 576;
    refresh_derived_geometry(projection);
}

void generate_pipe(uint8_t projection) {
    if (!mesh_arrays_hold_surfaces()) {
        return;
    }
    build_tube_block(0, VertexPosition);
    build_tube_block(1, VertexPosition + BLOCK_VERTICES);
    // The last ring of block 0 and the last two of block 1 get no faces.
    int32_t n = add_tube_grid(FaceIndices, 0, 22);
    n += add_tube_seam(FaceIndices + n, 0, 22);
    n += add_tube_grid(FaceIndices + n, BLOCK_VERTICES, 21);
    n += add_tube_seam(FaceIndices + n, BLOCK_VERTICES, 21);
    // The highest index in a face is 576 + 24 * 20 + 47 = 1103.
    Mesh.vertex_count = 1104;
    Mesh.face_count = uint16_t(n);
    segment_vertex_count = 552;
    refresh_derived_geometry(projection);
}

void generate_tube_and_revolution(uint8_t projection) {
    if (!mesh_arrays_hold_surfaces()) {
        return;
    }
    build_tube_block(0, VertexPosition);
    int32_t n = add_tube_grid(FaceIndices, 0, 22);
    n += add_tube_seam(FaceIndices + n, 0, 22);
    build_revolution_block(1, VertexPosition + BLOCK_VERTICES);
    n += add_revolution_grid(FaceIndices + n, BLOCK_VERTICES);
    n += add_revolution_seam(FaceIndices + n, BLOCK_VERTICES);
    // The counts are set before the refresh, which is passed only the projection.
    Mesh.vertex_count = 1152;
    Mesh.face_count = uint16_t(n);
    segment_vertex_count = 576;
    refresh_derived_geometry(projection);
}

SurfaceGenerator surface_generator(uint8_t object) {
    // The order must follow the object numbers from OBJECT_REVOLUTION upwards, since the object
    // number is the index.
    constexpr SurfaceGenerator GENERATORS[] = {generate_revolution_surface, generate_pipe,
                                               generate_tube_and_revolution};
    return object >= OBJECT_REVOLUTION && object <= OBJECT_TUBE_AND_REVOLUTION ? GENERATORS[object - OBJECT_REVOLUTION]
                                                                               : nullptr;
}

void allocate_surface_arrays() {
    // allocate_mesh_arrays takes no arguments, so the capacities go in through the counts. They
    // describe room, not geometry, until a generator sets its own.
    Mesh.vertex_count = SURFACE_VERTEX_CAPACITY;
    Mesh.face_count = SURFACE_FACE_CAPACITY;
    allocate_mesh_arrays();
}

bool rebuild_surface(uint8_t object, uint8_t projection) {
    // Comes first because the generators read the samples it recomputes. It runs even when the
    // result is false, so the editor image is redrawn while the mesh stays as it was.
    draw_profile_editor();
    const SurfaceGenerator generate = surface_generator(object);
    if (!generate || !mesh_arrays_hold_surfaces()) {
        return false;
    }
    generate(projection);
    return true;
}
