// The three objects swept from the profile: a surface of revolution ("r.s."),
// a pipe ("pipe") and a pipe along segment 0 joined to the surface of
// revolution of segment 1 ("r.sp"). Each segment's part is one block of 24
// rings of 24 points, turned about its own centre by its SegmentRotation.
#pragma once

#include <cstdint>

#include "math/kernels.h"
#include "mesh/mesh.h"
#include "surfaces/profile.h"

constexpr int32_t RING_POINTS = 24;
constexpr int32_t BLOCK_VERTICES = 576;  // 24 rings of 24 points

// 2*pi/24 (15 degrees), taken in extended precision and rounded once.
constexpr float RING_STEP = float(2.0L * 3.141592653589793238462643383279502884L / 24.0L);

// The first vertex of segment 1's part in the current procedural Mesh, which
// the segment outline reads: 576 for "r.s." and "r.sp", 552 for "pipe".
extern uint16_t segment_vertex_count;

// What the generators write: both blocks (the pipe keeps only 1104 of the
// 1152 vertices, but builds and turns both blocks whole) and the largest face
// list. The Mesh arrays allocated for "r.s." (1440 vertices, 2304 faces)
// hold them; anything smaller is refused.
constexpr uint16_t SURFACE_VERTICES_WRITTEN = 2 * BLOCK_VERTICES;
constexpr uint16_t SURFACE_FACES_WRITTEN = 2208;
bool mesh_arrays_hold_surfaces();

// Turns points about the unit axis n through the origin by 90 - 15 k degrees
// (the sine of k * RING_STEP in the cosine's place): ring 0 at 90 degrees.
Mat3 axis_rotation_matrix(const Vec3& n, int32_t k);
// Turns a block of 576 points about its centre (the middle of its bounding
// box) by the record's counts of ANGLE_STEP.
void rotate_segment_block(Vec3* block, const SegmentRotationRecord& rotation);

// Segment s's block from the current ProfileSamples, AxisHandle and
// SegmentRotation into block[0..575].
void build_revolution_block(int32_t segment, Vec3* block);
void build_tube_block(int32_t segment, Vec3* block);

// Face patterns over a block starting at vertex base; each writes its
// triangles from faces[0] on and returns how many it wrote.
int32_t add_revolution_grid(Face* faces, int32_t base);
int32_t add_revolution_seam(Face* faces, int32_t base);
int32_t add_tube_grid(Face* faces, int32_t base, int32_t rings);
int32_t add_tube_seam(Face* faces, int32_t base, int32_t rings);

// Each replaces VertexPosition, FaceIndices and the counts with its object,
// sets segment_vertex_count and refreshes the derived geometry with the given
// texel projection. The caller redraws the profile editor first, so that
// ProfileSamples is current. Does nothing unless mesh_arrays_hold_surfaces().
void generate_revolution_surface(uint8_t projection);
void generate_pipe(uint8_t projection);
void generate_tube_and_revolution(uint8_t projection);

// "cur object" values of the three surfaces, in this order.
constexpr uint8_t OBJECT_REVOLUTION = 3;
constexpr uint8_t OBJECT_PIPE = 4;
constexpr uint8_t OBJECT_TUBE_AND_REVOLUTION = 5;
using SurfaceGenerator = void (*)(uint8_t projection);
// The generator of a "cur object" value; null for the objects that are not
// swept from the profile.
SurfaceGenerator surface_generator(uint8_t object);

// Counts 1440 and 2304 and the Mesh arrays allocated for them: the one
// allocation all three generators write into.
void allocate_surface_arrays();
// Redraws the profile editor, then regenerates the object; the Mesh is left
// alone for an object that is not a surface, or while the arrays do not hold
// one (a drag outlives the object it began on). True when it was rebuilt.
bool rebuild_surface(uint8_t object, uint8_t projection);
