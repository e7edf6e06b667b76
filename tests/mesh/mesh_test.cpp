/*
 * Checks array sizing, normalisation of positions, normals and texture coordinates on built-in
 * objects and small hand-made meshes. The counts in the global Mesh are set first, allocation
 * sizes the arrays from them, and the primary arrays of positions and face indices are filled
 * next. The derived steps then run in order: positions are normalised, face normals come from the
 * positions, and vertex normals from the face normals. The fixture releases the shared arrays
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"

namespace {

class MeshTest : public ::testing::Test {
  protected:
    void TearDown() override { release_mesh_arrays(); }

    // The counts must be set before allocation, which sizes the arrays from them, and the copies
    // must follow it. Both lists must fit 16-bit counts, and face indices must be smaller than
    // v.size().
    void make_mesh(const std::vector<Vec3>& v, const std::vector<Face>& f) {
        Mesh.vertex_count = uint16_t(v.size());
        Mesh.face_count = uint16_t(f.size());
        allocate_mesh_arrays();
        std::memcpy(VertexPosition, v.data(), v.size() * sizeof(Vec3));
        std::memcpy(FaceIndices, f.data(), f.size() * sizeof(Face));
    }
};

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

TEST_F(MeshTest, BlockSizesForFourAndFour) {
    Mesh = {4, 4};
    allocate_mesh_arrays();
    EXPECT_EQ(MeshAllocated.vertex_position, 68u);
    // Four faces of three 16-bit indices take 24 bytes and four normals of three floats take 48,
    // without padding. Positions need 48 bytes and get 68, texture coordinates need 16 and get 36:
    // 20 spare bytes each.
    EXPECT_EQ(MeshAllocated.face_indices, 24u);
    EXPECT_EQ(MeshAllocated.face_normal, 48u);
    EXPECT_EQ(MeshAllocated.vertex_normal, 48u);
    EXPECT_EQ(MeshAllocated.rotated_normal, 48u);
    EXPECT_EQ(MeshAllocated.transformed_position, 68u);
    EXPECT_EQ(MeshAllocated.tex_coord, 36u);
}

TEST_F(MeshTest, SixteenByteReadAtLastRecordStaysInsideForEveryCount) {
    // The counter is wider than the 16-bit count, since a uint16_t would wrap from 65535 to 0 and
    // the loop would never end.
    for (uint32_t n = 1; n <= 65535; ++n) {
        const MeshArraySizes s = mesh_array_sizes(uint16_t(n), 1);
        const size_t last_vec3 = 12 * size_t(n - 1), last_texel = 4 * size_t(n - 1);
        // A 16-byte load of a 12-byte position runs 4 bytes past the record, and one of a 4-byte
        // texel 12 bytes past. With n = 1 the load starts at 0, so even a single record needs a
        // 16-byte block.
        ASSERT_LE(last_vec3 + 16, s.vertex_position) << n;
        ASSERT_LE(last_vec3 + 16, s.transformed_position) << n;
        ASSERT_LE(last_texel + 16, s.tex_coord) << n;
    }
}

TEST_F(MeshTest, ReallocateDerivedKeepsPrimariesAndZeroFillsTheRest) {
    load_tetrahedron();
    refresh_derived_geometry(PROJECTION_XY);
    const Vec3 p2 = VertexPosition[2];
    // The smaller counts take effect only through the reallocation: vertex normals shrink to 3 *
    // 12 = 36 bytes and face normals to 12, while positions and indices keep their content.
    Mesh.vertex_count = 3;
    Mesh.face_count = 1;
    reallocate_derived_arrays();
    EXPECT_EQ(VertexPosition[2].y, p2.y);
    EXPECT_EQ(FaceIndices[0].c, 2);
    EXPECT_EQ(MeshAllocated.vertex_normal, 36u);
    EXPECT_EQ(MeshAllocated.face_normal, 12u);
    // The refresh had given this vertex an upward normal, so a zero here shows that old derived
    // data was not carried over.
    EXPECT_EQ(VertexNormal[2].y, 0.0f);
    EXPECT_EQ(TexCoord[2].u, 0);
}

TEST_F(MeshTest, HeartAfterRefreshIsCentredWithUnitHalfExtentAlongX) {
    load_heart();
    refresh_derived_geometry(PROJECTION_XY);
    Vec3 lo = VertexPosition[0], hi = lo;
    for (int i = 1; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    EXPECT_NEAR(lo.x, -1.0f, 1e-6);
    EXPECT_NEAR(hi.x, 1.0f, 1e-6);
    // One scale serves the three axes, so proportions are kept. The x extent of 330 is the longest
    // and maps to 2, a factor of 1 / 165; the y half extent of 125 becomes 125 / 165, which equals
    // 250 / 330.
    EXPECT_NEAR(hi.y, 250.0f / 330.0f, 1e-5);  // y spans 100..350
    EXPECT_NEAR(lo.y, -250.0f / 330.0f, 1e-5);
    EXPECT_NEAR(hi.z, 275.0f / 330.0f, 1e-5);  // z spans -125..150
    EXPECT_NEAR(lo.z, -275.0f / 330.0f, 1e-5);
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& n = VertexNormal[i];
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5) << i;
    }
}

TEST_F(MeshTest, TetrahedronNormalsPointOutwards) {
    load_tetrahedron();
    refresh_derived_geometry(PROJECTION_XY);
    for (int f = 0; f < 4; ++f) {
        const Face& face = FaceIndices[f];
        const Vec3 &a = VertexPosition[face.a], &b = VertexPosition[face.b], &c = VertexPosition[face.c];
        const Vec3 centroid = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        // The box centre (0, 0, 0) is inside; outward means pointing away from it.
        EXPECT_GT(vec3_dot(FaceNormal[f], centroid), 0.0f) << f;
    }
    const Vec3 top = VertexNormal[2];
    EXPECT_GT(top.y, 0.5f);
    // The average of faces 0, 1 and 2 leans towards +z, away from the back face 1.
    Vec3 expect = {FaceNormal[0].x + FaceNormal[1].x + FaceNormal[2].x,
                   FaceNormal[0].y + FaceNormal[1].y + FaceNormal[2].y,
                   FaceNormal[0].z + FaceNormal[1].z + FaceNormal[2].z};
    // The sum is not divided by 3, since normalising removes any common positive factor.
    vec3_normalize(expect);
    EXPECT_NEAR(top.x, expect.x, 1e-6);
    EXPECT_NEAR(top.y, expect.y, 1e-6);
    EXPECT_NEAR(top.z, expect.z, 1e-6);
}

TEST_F(MeshTest, BoxOfTwoFourSixBecomesUnitInZ) {
    make_mesh({{0, 0, 0}, {2, 4, 6}, {2, 0, 0}}, {{0, 1, 2}});
    normalize_positions();
    // The centre is (1, 2, 3) and half the longest extent is 3, so vertex 1 becomes (1/3, 2/3,
    // 3/3) and vertex 0 its negative.
    EXPECT_NEAR(VertexPosition[1].x, 1.0f / 3.0f, 1e-6);
    EXPECT_NEAR(VertexPosition[1].y, 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(VertexPosition[1].z, 1.0f, 1e-6);
    EXPECT_NEAR(VertexPosition[0].z, -1.0f, 1e-6);
}

TEST_F(MeshTest, DegenerateInputsStayFinite) {
    // All vertices in one point, a zero-area face, a face naming a vertex
    // twice and a vertex in no face.
    make_mesh({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{0, 1, 2}, {0, 0, 1}});
    // The box has no extent and the faces have no area, so scaling and normalising both meet a
    // zero length. Vertex 3 belongs to no face and must end with a zero normal rather than 0 / 0.
    refresh_derived_geometry(PROJECTION_SPHERICAL);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(finite(VertexPosition[i])) << i;
        EXPECT_TRUE(finite(VertexNormal[i])) << i;
        EXPECT_GE(TexCoord[i].u, 0);
        EXPECT_LE(TexCoord[i].u, 511);
    }
    EXPECT_TRUE(finite(FaceNormal[0]));
    EXPECT_EQ(VertexNormal[3].x, 0.0f);
}

TEST_F(MeshTest, OnePassVertexNormalsEqualThePerVertexRule) {
    // A small fan with repeated corners and faces of unequal size.
    make_mesh({{0, 0, 0}, {1, 0, 0.2f}, {0, 1, -0.3f}, {-1, 0.1f, 0.5f}, {0.2f, -1, 0.1f}, {3, 3, 3}},
              {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {1, 1, 2}, {2, 4, 3}, {3, 0, 3}});
    normalize_positions();
    compute_face_normals();
    compute_vertex_normals();
    for (int v = 0; v < Mesh.vertex_count; ++v) {
        Vec3 s = {0, 0, 0};
        int k = 0;
        for (int f = 0; f < Mesh.face_count; ++f) {
            const Face& face = FaceIndices[f];
            // A face counts once for a vertex, even if it names it twice. Vertex 3 is in faces 1,
            // 2, 5 and 6, so k is 4, although face 6 lists it at two corners.
            if (face.a == v || face.b == v || face.c == v) {
                s.x += FaceNormal[f].x;
                s.y += FaceNormal[f].y;
                s.z += FaceNormal[f].z;
                ++k;
            }
        }
        Vec3 expect = {0, 0, 0};
        // Vertex 5 is in no face, so k stays 0 and the division must be skipped.
        if (k > 0) {
            expect = {s.x / float(k), s.y / float(k), s.z / float(k)};
            vec3_normalize(expect);
        }
        // Exact equality holds only if the one-pass version adds the normals in face order and
        // divides by the count before normalising, because each step rounds.
        EXPECT_EQ(VertexNormal[v].x, expect.x) << v;
        EXPECT_EQ(VertexNormal[v].y, expect.y) << v;
        EXPECT_EQ(VertexNormal[v].z, expect.z) << v;
    }
}

TEST_F(MeshTest, TextureCoordinatesOfTheFourProjections) {
    struct Case {
        Vec3 p;
        uint8_t projection;
        int16_t u, v;
    };
    // Coordinates are clamped to 0..511: a unit coordinate would give 512.
    const Case cases[] = {
        {{-1, 1, 0}, PROJECTION_XY, 0, 511},         {{-1, 1, 0}, PROJECTION_XZ, 511, 256},
        {{-1, 1, 0}, PROJECTION_YZ, 256, 511},       {{0.5f, -0.25f, 0}, PROJECTION_XY, 384, 192},
        {{0, 0, 1}, PROJECTION_SPHERICAL, 256, 256}, {{1, 0, 0}, PROJECTION_SPHERICAL, 320, 256},
        {{0, 1, 0}, PROJECTION_SPHERICAL, 256, 320}, {{0, 0, -1}, PROJECTION_SPHERICAL, 384, 256},
    };
    for (const Case& c : cases) {
        // The second vertex only completes the face. Positions are not normalised here, so c.p
        // reaches the projection unchanged.
        make_mesh({c.p, {0, 0, 0}}, {{0, 1, 1}});
        compute_texture_coordinates(c.projection);
        EXPECT_EQ(TexCoord[0].u, c.u) << int(c.projection) << " " << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(TexCoord[0].v, c.v) << int(c.projection) << " " << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST_F(MeshTest, ChangingProjectionLeavesPositionsAndNormals) {
    load_heart();
    refresh_derived_geometry(PROJECTION_XY);
    const Vec3 p = VertexPosition[40], n = VertexNormal[40];
    compute_texture_coordinates(PROJECTION_SPHERICAL);
    // Comparing bytes rather than values with a tolerance also catches a recomputation that only
    // changes the rounding.
    EXPECT_EQ(std::memcmp(&p, &VertexPosition[40], sizeof p), 0);
    EXPECT_EQ(std::memcmp(&n, &VertexNormal[40], sizeof n), 0);
}
