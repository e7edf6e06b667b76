/*
 * Tests the generators that turn two 24-sample profile curves into a mesh of two blocks, by
 * revolving a curve about an axis or by sweeping a ring along it. They work on global state:
 * control points feed the profile samples, samples and axis handles feed the block builders, and
 * the generators write the positions, normals and faces of the shared mesh. The builders are
 * checked against closed-form geometry, and the generators against the builders' output up to one
 * scale and offset. A test that moves control points must call draw_profile_editor before it reads
 * samples or builds blocks.
 */
#include "surfaces/surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "surfaces/profile.h"

namespace {

float length(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The arrays as the "r.s." selection allocates them, the default handles, no
// rotation and a profile of two gentle curves inside the editor.
class SurfaceTest : public ::testing::Test {
  protected:
    // The counts come before the allocation because they decide how large the arrays are. The
    // control points are written after reset_profile, so the reset cannot replace them, and before
    // draw_profile_editor, which refreshes ProfileSamples from them.
    void SetUp() override {
        Mesh.vertex_count = SURFACE_VERTEX_CAPACITY;
        Mesh.face_count = SURFACE_FACE_CAPACITY;
        allocate_mesh_arrays();
        reset_profile();
        const EditorPoint points[8] = {{60, 300},  {120, 200}, {180, 250}, {200, 120},
                                       {220, 100}, {300, 90},  {330, 200}, {380, 60}};
        std::copy(points, points + 8, ProfileControlPoint);
        draw_profile_editor();
        // Zero is the mark that no generator has run yet; the test with undersized arrays relies
        // on it.
        segment_vertex_count = 0;
    }
    void TearDown() override { release_mesh_arrays(); }

    // Mesh vertex i must be a * raw[i] + b for one scale a and offset b: the
    // generator's vertex list is raw, then recentred and rescaled as a whole.
    static void expect_similar(const std::vector<Vec3>& raw, int count) {
        // The scale comes from the edge between vertices 0 and 1, so those two raw points must
        // differ. An edge of 2 in raw that measures 0.5 in the mesh gives a = 0.25, and vertex 0
        // then fixes b.
        const float a = length(sub(VertexPosition[1], VertexPosition[0])) / length(sub(raw[1], raw[0]));
        const Vec3 b = {VertexPosition[0].x - a * raw[0].x, VertexPosition[0].y - a * raw[0].y,
                        VertexPosition[0].z - a * raw[0].z};
        for (int i = 0; i < count; ++i) {
            const Vec3& v = VertexPosition[i];
            // A failed ASSERT leaves only this helper, so the calling test carries on with its
            // remaining checks.
            ASSERT_NEAR(v.x, a * raw[i].x + b.x, 2e-4f) << i;
            ASSERT_NEAR(v.y, a * raw[i].y + b.y, 2e-4f) << i;
            ASSERT_NEAR(v.z, a * raw[i].z + b.z, 2e-4f) << i;
        }
    }
};

TEST_F(SurfaceTest, StraightProfileParallelToTheAxisSweepsACylinder) {
    // The line y = x - 50 runs parallel to the diagonal axis, 50 / sqrt 2 from it.
    const EditorPoint line[4] = {{100, 50}, {150, 100}, {200, 150}, {250, 200}};
    // Only the first four control points change. They shape samples 0 to 23, the ones block 0 is
    // built from.
    std::copy(line, line + 4, ProfileControlPoint);
    draw_profile_editor();
    std::vector<Vec3> block(BLOCK_VERTICES);
    build_revolution_block(0, block.data());
    const Vec3 u = {std::sqrt(0.5f), std::sqrt(0.5f), 0.0f};
    for (int k = 0; k < 24; ++k) {
        for (int j = 0; j < 24; ++j) {
            // In a revolution block the ring number k selects the group of 24 and the sample j the
            // place within it.
            const Vec3& v = block[24 * k + j];
            const Vec3& s = ProfileSamples[j];
            EXPECT_NEAR(dot(v, u), dot(s, u), 1e-3f) << k << " " << j;
            // Removing the part along the axis leaves the distance from it. A sample at (100, 50,
            // 0) has along = 106.07 and radial = (25, -25, 0), whose length is 35.36, or 50 / sqrt
            // 2.
            const float along = dot(v, u);
            const Vec3 radial = {v.x - along * u.x, v.y - along * u.y, v.z};
            EXPECT_NEAR(length(radial), 50.0f / std::sqrt(2.0f), 1e-3f) << k << " " << j;
        }
    }
}

TEST_F(SurfaceTest, RingZeroTurnsTheSampleByNinetyDegreesAndRingSixIsTheSample) {
    // Default handles (15, 15) and (30, 30): the axis u = (sqrt 1/2, sqrt 1/2, 0)
    // through the top-left corner. A right-handed quarter turn of (x, y, 0)
    // about it gives ((x + y) / 2, (x + y) / 2, (y - x) / sqrt 2).
    std::vector<Vec3> block(BLOCK_VERTICES);
    for (int s = 0; s < 2; ++s) {
        build_revolution_block(s, block.data());
        for (int j = 0; j < 24; ++j) {
            const Vec3& p = ProfileSamples[24 * s + j];
            // For a sample at (60, 300) this ring holds about (180, 180, 169.7).
            const Vec3& ring0 = block[j];
            EXPECT_NEAR(ring0.x, (p.x + p.y) / 2, 1e-3f) << j;
            EXPECT_NEAR(ring0.y, (p.x + p.y) / 2, 1e-3f) << j;
            EXPECT_NEAR(ring0.z, (p.y - p.x) / std::sqrt(2.0f), 1e-3f) << j;
            // Each ring turns 15 degrees back from the 90 of ring 0, so ring 6 is at angle zero
            // and reproduces the sample in the plane z = 0.
            const Vec3& ring6 = block[24 * 6 + j];
            EXPECT_NEAR(ring6.x, p.x, 1e-3f) << j;
            EXPECT_NEAR(ring6.y, p.y, 1e-3f) << j;
            EXPECT_NEAR(ring6.z, 0.0f, 1e-3f) << j;
        }
    }
}

TEST_F(SurfaceTest, AxisRotationMatrixStepsByMinusFifteenDegrees) {
    const Vec3 z = {0, 0, 1};
    // The range includes 24, where the angle is -270 degrees, so the matrix must match that of k =
    // 0 after a full turn.
    for (int k = 0; k <= 24; ++k) {
        const Mat3 m = axis_rotation_matrix(z, k);
        const double phi = (90.0 - 15.0 * k) * std::numbers::pi / 180.0;
        // (1, 0, 0) * M is the first row: (cos phi, sin phi, 0).
        EXPECT_NEAR(m.m[0][0], std::cos(phi), 1e-6) << k;
        EXPECT_NEAR(m.m[0][1], std::sin(phi), 1e-6) << k;
        EXPECT_NEAR(m.m[2][2], 1.0, 1e-6) << k;
    }
}

TEST_F(SurfaceTest, PipeRingsHaveTheHandleDistanceAsRadiusAroundTheirMidpoints) {
    // The handles are 10 apart, and that distance is the radius expected below.
    AxisHandle[0] = {15, 15};
    AxisHandle[1] = {25, 15};
    std::vector<Vec3> block(BLOCK_VERTICES);
    for (int s = 0; s < 2; ++s) {
        build_tube_block(s, block.data());
        for (int r = 0; r < 24; ++r) {
            const int i = 24 * s + r;
            const Vec3 p = ProfileSamples[i];
            // A ring sits between a sample and its successor, so the last ring of block 0 reaches
            // into the second curve. Sample 47 has no successor and is paired with the origin.
            const Vec3 q = i < 47 ? ProfileSamples[i + 1] : Vec3{0, 0, 0};
            const Vec3 mid = {(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
            const Vec3 dir = sub(q, p);
            for (int k = 0; k < 24; ++k) {
                // Tube blocks are ordered the other way from revolution blocks: the sample r
                // selects the group of 24 and k runs around the ring.
                const Vec3 off = sub(block[24 * r + k], mid);
                EXPECT_NEAR(length(off), 10.0f, 1e-3f) << s << " " << r << " " << k;
                // The offset has no component along the segment, which means the ring is
                // perpendicular to the path.
                EXPECT_NEAR(dot(off, dir) / length(dir), 0.0f, 1e-3f) << s << " " << r << " " << k;
            }
        }
    }
}

TEST_F(SurfaceTest, SegmentRotationOneTurnsOnlyBlockOne) {
    generate_revolution_surface(PROJECTION_XY);
    // A copy is needed because the second generate call overwrites VertexPosition.
    std::vector<Vec3> before(VertexPosition, VertexPosition + 1152);
    SegmentRotation[1] = {40, 70, 0};
    generate_revolution_surface(PROJECTION_XY);
    // Block 0 keeps its shape: the new positions are one scale and offset of
    // the old ones.
    expect_similar(before, BLOCK_VERTICES);
    bool block1_changed_shape = false;
    // Turning block 1 can change the rescaling of the whole mesh, so old distances are converted
    // with the scale of an edge in block 0, which did not turn.
    const float a = length(sub(VertexPosition[1], VertexPosition[0])) / length(sub(before[1], before[0]));
    for (int i = 577; i < 1152; ++i) {
        const float d_now = length(sub(VertexPosition[i], VertexPosition[576]));
        const float d_then = length(sub(before[i], before[576])) * a;
        const float to_block0_now = length(sub(VertexPosition[i], VertexPosition[0]));
        const float to_block0_then = length(sub(before[i], before[0])) * a;
        EXPECT_NEAR(d_now, d_then, 1e-3f) << i;  // block 1 keeps its own shape too
        // One vertex whose distance to block 0 changes is enough, since a rotation may leave some
        // distances nearly as they were.
        block1_changed_shape |= std::fabs(to_block0_now - to_block0_then) > 1e-2f;
    }
    EXPECT_TRUE(block1_changed_shape);
}

TEST_F(SurfaceTest, GeneratorsBuildTheirBlocksAndFacesInOrder) {
    struct Case {
        const char* name;
        void (*generate)(uint8_t);
        bool tube0, tube1;
        uint16_t vertices, faces, segment;
    };
    // A full block has 24 rings of 24 vertices. The pipe uses 23 rings in block 0 and 22 in block
    // 1, so its vertices end at 576 + 22 * 24 = 1104. The segment value is half the vertex count,
    // 552 for the pipe, although block 1 still starts at 576.
    const Case cases[] = {
        {"r.s.", generate_revolution_surface, false, false, 1152, 2208, 576},
        {"pipe", generate_pipe, true, true, 1104, 2064, 552},
        {"r.sp", generate_tube_and_revolution, true, false, 1152, 2160, 576},
    };
    // The rotations differ and are set before the raw blocks are built, so builders and generators
    // work from the same values.
    SegmentRotation[0] = {10, 20, 0};
    SegmentRotation[1] = {200, 3, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> raw(1152);
        (c.tube0 ? build_tube_block : build_revolution_block)(0, raw.data());
        (c.tube1 ? build_tube_block : build_revolution_block)(1, raw.data() + 576);
        c.generate(PROJECTION_XY);
        EXPECT_EQ(Mesh.vertex_count, c.vertices);
        EXPECT_EQ(Mesh.face_count, c.faces);
        EXPECT_EQ(segment_vertex_count, c.segment);
        // The first vertex of segment 1 (vertex 576) is the first point of block 1.
        expect_similar(raw, c.vertices);
        int first_block1_face = -1;
        for (int f = 0; f < Mesh.face_count; ++f) {
            const Face& t = FaceIndices[f];
            ASSERT_LT(std::max({t.a, t.b, t.c}), Mesh.vertex_count) << f;
            // The smallest index being 576 or more puts all three corners in block 1.
            const bool in_block1 = std::min({t.a, t.b, t.c}) >= 576;
            if (in_block1 && first_block1_face < 0) first_block1_face = f;
            // No face joins the two blocks, and the block-0 faces come first.
            EXPECT_EQ(in_block1, first_block1_face >= 0 && f >= first_block1_face) << f;
        }
        // A tube block 0 has 22 bands of 24 quads, so 22 * 24 * 2 = 1056 faces. A revolved one has
        // 1058 grid faces and 46 seam faces, 1104 together.
        EXPECT_EQ(first_block1_face, c.tube0 ? 1056 : 1104);
        for (int f = 0; f < Mesh.face_count; ++f) {
            EXPECT_TRUE(std::isfinite(FaceNormal[f].x)) << f;
        }
    }
}

TEST_F(SurfaceTest, FacePatternsOfOneQuad) {
    Face faces[1100];
    // The grid has 23 * 23 quads of two triangles. The second argument is added to the vertex
    // indices, while the faces are still written from faces[0], so each call here replaces the
    // results of the one before.
    ASSERT_EQ(add_revolution_grid(faces, 576), 1058);
    EXPECT_EQ(faces[0].a, 576);
    EXPECT_EQ(faces[0].b, 600);
    EXPECT_EQ(faces[0].c, 577);
    EXPECT_EQ(faces[1].a, 577);
    EXPECT_EQ(faces[1].b, 600);
    EXPECT_EQ(faces[1].c, 601);
    ASSERT_EQ(add_revolution_seam(faces, 0), 46);
    // The revolution seam joins ring 23, which starts at vertex 552, to ring 0. Face 45 is the
    // second triangle of its last quad.
    EXPECT_EQ(faces[45].a, 552 + 22);
    EXPECT_EQ(faces[45].b, 23);
    EXPECT_EQ(faces[45].c, 575);
    ASSERT_EQ(add_tube_grid(faces, 0, 22), 1012);
    EXPECT_EQ(faces[1].a, 24);
    EXPECT_EQ(faces[1].b, 25);
    EXPECT_EQ(faces[1].c, 1);
    ASSERT_EQ(add_tube_seam(faces, 576, 21), 42);
    // The tube seam closes each ring by joining place 23 to place 0. The last of 21 bands starts
    // at ring 20, vertex 576 + 480, and ends at ring 21, 24 vertices later.
    EXPECT_EQ(faces[41].a, 576 + 480 + 24);
    EXPECT_EQ(faces[41].b, 576 + 480 + 23);
    EXPECT_EQ(faces[41].c, 576 + 480 + 47);
}

TEST_F(SurfaceTest, CoincidentHandlesAndSamplesStayFinite) {
    // Equal handles give an axis without direction and a radius of zero, and equal control points
    // give steps of zero length between samples. Dividing by such a length would put NaN into the
    // positions or normals.
    AxisHandle[1] = AxisHandle[0];
    for (EditorPoint& p : ProfileControlPoint) p = {77, 88};
    draw_profile_editor();
    for (void (*generate)(uint8_t) : {generate_revolution_surface, generate_pipe, generate_tube_and_revolution}) {
        generate(PROJECTION_SPHERICAL);
        for (int i = 0; i < Mesh.vertex_count; ++i) {
            ASSERT_TRUE(std::isfinite(VertexPosition[i].x) && std::isfinite(VertexPosition[i].y) &&
                        std::isfinite(VertexPosition[i].z))
                << i;
            ASSERT_TRUE(std::isfinite(VertexNormal[i].x) && std::isfinite(VertexNormal[i].y) &&
                        std::isfinite(VertexNormal[i].z))
                << i;
        }
    }
}

TEST_F(SurfaceTest, ArraysTooSmallForTheSurfacesAreLeftAlone) {
    // The arrays of a small object, such as a file selected during a drag.
    Mesh.vertex_count = 4;
    Mesh.face_count = 4;
    allocate_mesh_arrays();
    EXPECT_FALSE(mesh_arrays_hold_surfaces());
    generate_pipe(PROJECTION_XY);
    generate_revolution_surface(PROJECTION_XY);
    generate_tube_and_revolution(PROJECTION_XY);
    // The unchanged counts and the zero from SetUp show that the generators returned without
    // replacing the small mesh.
    EXPECT_EQ(Mesh.vertex_count, 4);
    EXPECT_EQ(Mesh.face_count, 4);
    EXPECT_EQ(segment_vertex_count, 0);
}

}  // namespace
