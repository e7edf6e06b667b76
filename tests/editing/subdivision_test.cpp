#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "editing/subdivision.h"
#include "maps/textures.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"

namespace {

// An 800 x 600 screen at its start-up scale (250), where the subdivision
// refines the last frame's screen positions.
class SubdivisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(set_view_geometry(800, 600));
        clear_drag_state();
    }
    void TearDown() override { release_mesh_arrays(); }

    // A Mesh whose last frame showed the given screen positions.
    void screen_mesh(const std::vector<Vec3>& shown, const std::vector<Face>& faces) {
        Mesh.vertex_count = uint16_t(shown.size());
        Mesh.face_count = uint16_t(faces.size());
        allocate_mesh_arrays();
        for (size_t i = 0; i < shown.size(); ++i) {
            VertexPosition[i] = {1.0f, 2.0f, 3.0f};  // model positions the subdivision must not use
            TransformedPosition[i] = shown[i];
        }
        if (!faces.empty()) std::memcpy(FaceIndices, faces.data(), faces.size() * sizeof(Face));
    }

    std::vector<Face> faces() const { return {FaceIndices, FaceIndices + Mesh.face_count}; }
};

bool same(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

using Corners = std::array<uint16_t, 3>;

std::vector<Corners> corners(const std::vector<Face>& faces) {
    std::vector<Corners> out;
    for (const Face& f : faces) out.push_back({f.a, f.b, f.c});
    return out;
}

// The subdivision with the edge lookup as a plain scan of the records made so
// far, the first match in either direction: the reference the table must
// reproduce exactly.
void subdivide_by_scan(const std::vector<Vec3>& shown, const std::vector<Face>& faces, std::vector<Vec3>& positions,
                       std::vector<Face>& out) {
    positions = shown;
    out.clear();
    std::vector<EdgeMidpoint> edges;
    auto midpoint = [&](uint16_t p, uint16_t q) {
        for (const EdgeMidpoint& e : edges) {
            if ((e.first == p && e.second == q) || (e.first == q && e.second == p)) return e.midpoint;
        }
        const uint16_t m = uint16_t(positions.size());
        const Vec3 a = positions[p], b = positions[q];
        positions.push_back({a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f, a.z + (b.z - a.z) * 0.5f});
        edges.push_back({p, q, m});
        return m;
    };
    auto visible = [&](uint16_t i) {
        const Vec3& p = positions[i];
        return p.x >= 0 && p.x < 2000 && p.y >= 0 && p.y < 2000;
    };
    for (const Face& f : faces) {
        if (!(visible(f.a) || visible(f.b) || visible(f.c))) {
            out.push_back(f);
            continue;
        }
        const uint16_t ab = midpoint(f.a, f.b), bc = midpoint(f.b, f.c), ca = midpoint(f.a, f.c);
        out.insert(out.end(), {{ca, f.a, ab}, {bc, ab, f.b}, {ca, ab, bc}, {bc, f.c, ca}});
    }
}

}  // namespace

TEST_F(SubdivisionTest, TetrahedronInFullViewSplitsEveryFace) {
    const std::vector<Vec3> shown = {{100, 100, 5}, {300, 120, -7}, {180, 400, 2}, {210, 210, 40}};
    screen_mesh(shown, {TETRAHEDRON_FACES, TETRAHEDRON_FACES + TETRAHEDRON_FACE_COUNT});
    std::vector<Vec3> expected_positions;
    std::vector<Face> expected_faces;
    subdivide_by_scan(shown, faces(), expected_positions, expected_faces);

    subdivide_mesh();
    ASSERT_EQ(Mesh.vertex_count, 10);
    ASSERT_EQ(Mesh.face_count, 16);
    EXPECT_EQ(corners(faces()), corners(expected_faces));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(same(VertexPosition[i], expected_positions[size_t(i)])) << i;

    // First face (a, b, c): the new faces and the halfway positions, written out.
    const Face f = TETRAHEDRON_FACES[0];
    const Face first = FaceIndices[0], second = FaceIndices[1], third = FaceIndices[2], fourth = FaceIndices[3];
    EXPECT_EQ(first.b, f.a);
    EXPECT_EQ(second.c, f.b);
    EXPECT_EQ(fourth.b, f.c);
    EXPECT_EQ(corners({third}), corners({{first.a, first.c, second.a}}));
    const Vec3 a = shown[f.a], b = shown[f.b];
    EXPECT_TRUE(same(VertexPosition[first.c],
                     Vec3{a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f, a.z + (b.z - a.z) * 0.5f}));
    EXPECT_EQ(MeshAllocated.vertex_position, mesh_array_sizes(10, 16).vertex_position);
    EXPECT_EQ(MeshAllocated.face_indices, mesh_array_sizes(10, 16).face_indices);
}

TEST_F(SubdivisionTest, NeighboursShareTheMidpointOfTheirEdge) {
    // The second face runs the shared edge 1-2 the other way round.
    screen_mesh({{10, 10, 0}, {50, 10, 0}, {10, 50, 0}, {60, 60, 0}}, {{0, 1, 2}, {2, 1, 3}});
    subdivide_mesh();
    ASSERT_EQ(Mesh.vertex_count, 4 + 5);
    ASSERT_EQ(Mesh.face_count, 8);
    // m_bc of the first face is m_ab of the second.
    EXPECT_EQ(FaceIndices[1].a, FaceIndices[4].c);
    EXPECT_TRUE(same(VertexPosition[FaceIndices[1].a], Vec3{30, 30, 0}));
}

TEST_F(SubdivisionTest, OnlyFacesWithAVertexInsideTheWindowAreSplit) {
    const struct {
        float x, y;
        bool split;
    } cases[] = {
        {0.0f, 10.0f, true},     {1999.5f, 1999.5f, true}, {2000.0f, 10.0f, false},
        {10.0f, 2000.0f, false}, {-0.5f, 10.0f, false},    {10.0f, -0.5f, false},
    };
    for (const auto& c : cases) {
        // Two vertices far outside; the tested one comes last, so the
        // window test reaches it.
        const std::vector<Vec3> shown = {{-300, 5, 0}, {2500, 7, 0}, {c.x, c.y, 1}};
        screen_mesh(shown, {{0, 1, 2}});
        subdivide_mesh();
        EXPECT_EQ(Mesh.face_count, c.split ? 4 : 1) << c.x << ", " << c.y;
        EXPECT_EQ(Mesh.vertex_count, c.split ? 6 : 3);
        // Split or not, the Mesh now holds the shown positions.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(VertexPosition[i], shown[size_t(i)]));
        release_mesh_arrays();
    }
}

// At the start-up scale and above the last frame's screen positions are
// refined; at any scale below it (the next float down, and a hundred zoom-out
// steps) the positions and the in-view test are those of the same frame at
// the start-up scale: the model positions through the frame's rotation,
// scaled by 250 and centred at (200, 250).
TEST_F(SubdivisionTest, BelowTheStartUpScaleTheFrameAtTheStartUpScaleIsRefined) {
    const float start = start_view_scale();
    ASSERT_EQ(start, 250.0f);
    float tiny = start;
    for (int i = 0; i < 100; ++i) tiny = tiny * 0.8f;
    // Shown out of the window, in it at the start-up scale.
    const std::vector<Vec3> shown = {{-300, 5, 0}, {-400, 5, 1}, {-500, 5, 2}};
    const Vec3 model[3] = {{0, 0, 0}, {0.5f, 0, 0.25f}, {0, 0.5f, -1}};
    const Vec3 at_start[3] = {{200, 250, 0}, {325, 250, 62.5f}, {200, 375, -250}};
    FrameRotation = mat3_rotation(0, 1, 0, 1, 0, 1);
    const struct {
        float scale;
        bool screen_rule;
    } cases[] = {{start, true}, {start * 1.2f, true}, {std::nextafter(start, 0.0f), false}, {tiny, false}};
    for (const auto& c : cases) {
        screen_mesh(shown, {{0, 1, 2}});
        for (int i = 0; i < 3; ++i) VertexPosition[i] = model[i];
        ViewScale = c.scale;
        subdivide_mesh();
        EXPECT_EQ(Mesh.face_count, c.screen_rule ? 1 : 4) << c.scale;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(same(VertexPosition[i], c.screen_rule ? shown[size_t(i)] : at_start[i])) << c.scale << " " << i;
        }
        release_mesh_arrays();
    }
}

TEST_F(SubdivisionTest, CommandRefusesMoreThanTheLimit) {
    const struct {
        int vertices, faces;
        bool accepted;
    } cases[] = {{16000, 1, true}, {16001, 1, false}, {3, 16000, true}, {3, 16001, false}};
    for (const auto& c : cases) {
        Mesh = {uint16_t(c.vertices), uint16_t(c.faces)};
        allocate_mesh_arrays();
        for (int i = 0; i < c.vertices; ++i) {
            VertexPosition[i] = {float(i % 7), float(i % 5), float(i % 3)};
            TransformedPosition[i] = {float(i % 100), float(i % 50), 0};
        }
        TransformedPosition[2] = {3000, 3000, 0};  // the other faces stay out of view
        FaceIndices[0] = {0, 1, 2};
        for (int f = 1; f < c.faces; ++f) FaceIndices[f] = {2, 2, 2};
        subdivide_and_refresh(PROJECTION_XY);
        EXPECT_EQ(Mesh.vertex_count, c.accepted ? c.vertices + 3 : c.vertices) << c.vertices << " " << c.faces;
        EXPECT_EQ(Mesh.face_count, c.accepted ? c.faces + 3 : c.faces);
        // The derived arrays follow the new counts.
        EXPECT_EQ(MeshAllocated.tex_coord, mesh_array_sizes(Mesh.vertex_count, Mesh.face_count).tex_coord);
        release_mesh_arrays();
    }
}

TEST_F(SubdivisionTest, TableLookupMatchesTheScanOnALargeMesh) {
    // A 64 x 64 grid over a screen wider than the window, cells cut along
    // alternating diagonals and wound both ways, so edges are met in both
    // directions and some faces lie outside.
    const int n = 64;
    std::vector<Vec3> shown;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            shown.push_back({float(column) * 41.3f - 400.0f, float(row) * 37.9f - 150.0f, float((row * column) % 17)});
        }
    }
    std::vector<Face> grid;
    for (int row = 0; row + 1 < n; ++row) {
        for (int column = 0; column + 1 < n; ++column) {
            const uint16_t p = uint16_t(row * n + column), q = uint16_t(p + 1), r = uint16_t(p + n),
                           s = uint16_t(p + n + 1);
            if ((row + column) % 2) {
                grid.insert(grid.end(), {{p, q, s}, {p, s, r}});
            } else {
                grid.insert(grid.end(), {{q, s, r}, {r, p, q}});
            }
        }
    }
    screen_mesh(shown, grid);
    std::vector<Vec3> expected_positions;
    std::vector<Face> expected_faces;
    subdivide_by_scan(shown, grid, expected_positions, expected_faces);
    ASSERT_GT(expected_faces.size(), 3 * grid.size());  // most, not all, faces split
    ASSERT_LT(expected_faces.size(), 4 * grid.size());

    subdivide_mesh();
    ASSERT_EQ(Mesh.vertex_count, expected_positions.size());
    EXPECT_EQ(corners(faces()), corners(expected_faces));
    int differing = 0;
    for (size_t i = 0; i < expected_positions.size(); ++i) differing += !same(VertexPosition[i], expected_positions[i]);
    EXPECT_EQ(differing, 0);
}

TEST_F(SubdivisionTest, DisplacementStepsAlongTheNormalByBrightness) {
    const struct {
        uint32_t texel;
        float step;
    } cases[] = {
        {0x00FFFFFFu, 0.0f},  // white, the "none" texture, whatever the fourth byte
        {0xFFFFFFFFu, 0.0f},
        {0x00FFFFFEu, 764.0f / 5800.0f},  // the largest step
        {0x000000FFu, 255.0f / 5800.0f},  // a red stripe
        {0x7F000000u, 0.0f},              // black moves by nothing
    };
    for (const auto& c : cases) {
        load_tetrahedron();
        refresh_derived_geometry(PROJECTION_XY);
        std::vector<Vec3> before(VertexPosition, VertexPosition + Mesh.vertex_count);
        // A coordinate of 512 reads the last column, not the next row's first texel.
        std::fill_n(TextureMap, MAP_SIZE * MAP_SIZE, 0x00123456u);
        TextureMap[3 * MAP_SIZE + 511] = c.texel;
        for (int i = 0; i < Mesh.vertex_count; ++i) TexCoord[i] = {512, 3};
        displace_mesh();
        for (int i = 0; i < Mesh.vertex_count; ++i) {
            const float k = c.step;
            const Vec3 nrm = VertexNormal[i], b = before[size_t(i)];
            EXPECT_TRUE(same(VertexPosition[i], Vec3{b.x + k * nrm.x, b.y + k * nrm.y, b.z + k * nrm.z}))
                << std::hex << c.texel;
        }
    }
}

TEST_F(SubdivisionTest, WhiteDisplacementStillRefreshes) {
    load_tetrahedron();
    refresh_derived_geometry(PROJECTION_XY);
    fill_texture_white();  // the "none" texture
    // Positions off their canonical form: the refresh that follows brings
    // them back, although nothing was displaced.
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        VertexPosition[i].x *= 3.0f;
        VertexPosition[i].y += 2.0f;
    }
    std::vector<Vec3> off(VertexPosition, VertexPosition + Mesh.vertex_count);
    displace_mesh();
    for (int i = 0; i < Mesh.vertex_count; ++i) EXPECT_TRUE(same(VertexPosition[i], off[size_t(i)]));
    displace_and_refresh(PROJECTION_XY);
    std::vector<Vec3> displaced(VertexPosition, VertexPosition + Mesh.vertex_count);
    std::copy(off.begin(), off.end(), VertexPosition);
    refresh_derived_geometry(PROJECTION_XY);
    for (int i = 0; i < Mesh.vertex_count; ++i) EXPECT_TRUE(same(displaced[size_t(i)], VertexPosition[i]));
    EXPECT_FALSE(same(displaced[0], off[0]));
}
