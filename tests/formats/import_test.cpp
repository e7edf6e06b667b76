// The import of today's mesh formats: the real files in tests/data/meshes
// (origins, licences and the importer's own counts in its README), the
// conversion of hand-built scenes, the too-large refusals of the 3DS and ASC
// readers, and the reader table's choice.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "format_test_support.h"
#include "formats/object_import.h"
#include "formats/object_reader.h"

#ifdef TESSALINE_IMPORT

namespace format_test {
namespace {

const std::string MESHES_DIR = std::string(TESSALINE_TESTDATA_DIR) + "/meshes/";

class ImportTest : public MeshFixture {
  protected:
    void SetUp() override {
        MeshFixture::SetUp();
        clear_object_refusal();
    }
};

// Imports path as the program does: the reader the table chooses, its
// preparation, the count pass, the allocation and the load pass.
bool open_through_table(const std::string& path, ImportedMesh& kept) {
    const Bytes image = read_bytes(path);
    const ObjectFileKind kind = object_file_kind(path.c_str(), image.data(), image.size());
    if (kind != ObjectFileKind::imported) return false;
    if (!prepare_object_file(path.c_str(), kind, kept)) return false;
    return load_object_source({image.data(), image.size(), &kept}, kind);
}

struct MeshFile {
    const char* name;
    bool accepted;
    // The importer's counts from the README; the faces must match, except
    // that a file with degenerate triangles may keep any number of them up
    // to the file's own triangle count (most_faces).
    int importer_vertices, importer_faces, most_faces;
};

const MeshFile MESH_FILES[] = {
    {"box.obj", true, 8, 12, 12},
    {"WusonOBJ.obj", true, 2117, 3732, 3732},
    {"spider.obj", true, 1571, 1340, 1368},
    {"cube_binary.ply", true, 8, 12, 12},
    {"Wuson.ply", true, 11154, 3732, 3732},
    {"points.ply", false, 0, 0, 0},
    {"Spider_binary.stl", true, 3810, 1312, 1368},
    {"triangle_with_two_solids.stl", true, 6, 2, 2},
    {"Cube.off", true, 8, 12, 12},
    {"invalid.off", false, 0, 0, 0},
    {"BoxTextured.glb", true, 24, 12, 12},
};

TEST_F(ImportTest, EveryTestMeshOpensWithTheImportersFaceCount) {
    std::set<std::string> listed = {"README.md", "spider.mtl", "2CylinderEngine.glb"};
    for (const MeshFile& file : MESH_FILES) {
        SCOPED_TRACE(file.name);
        listed.insert(file.name);
        reset_mesh();
        ImportedMesh kept;
        const bool opened = open_through_table(MESHES_DIR + file.name, kept);
        ASSERT_EQ(opened, file.accepted);
        if (!opened) {
            // Refused as any unusable file is, not as too large.
            EXPECT_FALSE(ObjectRefusal.too_large);
            EXPECT_EQ(Mesh.vertex_count, 0);
            continue;
        }
        EXPECT_FALSE(kept.simplified);
        EXPECT_GE(Mesh.face_count, file.importer_faces);
        EXPECT_LE(Mesh.face_count, file.most_faces);
        // Welding on position alone may join more than the importer does.
        EXPECT_LE(Mesh.vertex_count, file.importer_vertices);
        EXPECT_GE(Mesh.vertex_count, 3);
        for (const F3& face : mesh_faces()) {
            ASSERT_LT(*std::max_element(face.begin(), face.end()), Mesh.vertex_count);
        }
        for (const P3& p : mesh_positions()) {
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        }
        // The Mesh is a copy of what is kept for the run.
        EXPECT_EQ(mesh_positions(), as_p3(kept.positions));
        EXPECT_EQ(mesh_faces(), as_f3(kept.faces));
    }
    // A file added to the folder must be added to the table as well.
    for (const auto& entry : std::filesystem::directory_iterator(MESHES_DIR)) {
        EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path().filename();
    }
}

// Both Wuson files hold the same figure: unshared in the PLY, shared in the
// OBJ; welded on position they give the same vertices.
TEST_F(ImportTest, WeldingJoinsUnsharedCornersOnPosition) {
    ImportedMesh ply, obj;
    ASSERT_TRUE(import_object_file((MESHES_DIR + "Wuson.ply").c_str(), ply));
    ASSERT_TRUE(import_object_file((MESHES_DIR + "WusonOBJ.obj").c_str(), obj));
    EXPECT_EQ(ply.source_face_count, 3732u);
    EXPECT_EQ(ply.positions.size(), 2117u);
    EXPECT_EQ(obj.positions.size(), 2117u);
    // Every face shares each of its edges with a neighbour: the figure is closed.
    std::set<std::pair<int, int>> edges;
    for (const Face& f : ply.faces) {
        for (auto [a, b] : {std::pair{f.a, f.b}, {f.b, f.c}, {f.c, f.a}}) edges.insert({a, b});
    }
    int shared = 0;
    for (const auto& [a, b] : edges) shared += edges.count({b, a});
    EXPECT_GT(shared, int(edges.size()) * 9 / 10);
}

// The real over-limit case: 75,730 faces in its meshes, several of them
// placed more than once by the nodes.
TEST_F(ImportTest, TheEngineIsSimplifiedJustUnderTheLimitKeepingItsShape) {
    ImportedMesh kept;
    ASSERT_TRUE(open_through_table(MESHES_DIR + "2CylinderEngine.glb", kept));
    // The file's accessors hold 55,843 positions; the README's 73,562 is what
    // the importer's info tool has after its own processing splits vertices.
    EXPECT_EQ(kept.mesh_vertex_count, 55843u);
    EXPECT_EQ(kept.mesh_face_count, 75730u);
    EXPECT_GT(kept.source_face_count, kept.mesh_face_count);  // meshes placed by several nodes
    ASSERT_TRUE(kept.simplified);
    EXPECT_GT(kept.welded_face_count, MESH_RECORD_LIMIT);
    EXPECT_LE(Mesh.face_count, MESH_RECORD_LIMIT);
    EXPECT_LE(Mesh.vertex_count, MESH_RECORD_LIMIT);
    // No further than needed.
    EXPECT_GT(Mesh.face_count, MESH_RECORD_LIMIT * 99 / 100);
    Vec3 lo = kept.positions[0], hi = lo;
    for (const Vec3& p : kept.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const float extent = std::max({kept.box_max.x - kept.box_min.x, kept.box_max.y - kept.box_min.y,
                                   kept.box_max.z - kept.box_min.z});
    ASSERT_GT(extent, 0.0f);
    for (auto [now, was] : {std::pair{lo.x, kept.box_min.x}, {lo.y, kept.box_min.y}, {lo.z, kept.box_min.z},
                            {hi.x, kept.box_max.x}, {hi.y, kept.box_max.y}, {hi.z, kept.box_max.z}}) {
        EXPECT_LE(std::fabs(now - was), 0.01f * extent);
    }
}

// A temporary folder for files the tests write.
class ImportFolder : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("import-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ImportTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_ / std::filesystem::u8path(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path dir_;
};

constexpr const char* SQUARE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

TEST_F(ImportFolder, NamesWithSpacesNonAsciiAndUpperCaseExtensions) {
    for (const char* name : {"my square.obj", "gr\xC3\xBC\xC3\x9F \xE2\x9C\x93 \xE5\x9B\xB3.obj", "SQUARE.OBJ",
                             "sub dir/\xC3\xA9t\xC3\xA9.Obj"}) {
        SCOPED_TRACE(name);
        reset_mesh();
        ImportedMesh kept;
        ASSERT_TRUE(open_through_table(write(name, SQUARE_OBJ), kept));
        EXPECT_EQ(Mesh.vertex_count, 4);
        EXPECT_EQ(Mesh.face_count, 2);  // the quad triangulated
    }
    // "3DSMaxExport.STL": the extension decides, whatever its case.
    std::filesystem::copy_file(MESHES_DIR + "triangle_with_two_solids.stl", dir_ / "3DSMaxExport.STL");
    ImportedMesh kept;
    ASSERT_TRUE(open_through_table((dir_ / "3DSMaxExport.STL").string(), kept));
    EXPECT_EQ(Mesh.face_count, 2);
}

// The importer may read companions beside the file, never anything outside
// its folder, and never waits on a pipe or reads a device: the material
// library is then simply missing and the mesh opens all the same.
TEST_F(ImportFolder, CompanionFilesOnlyRegularAndBelowTheFolder) {
    const std::string outside = write("outside.mtl", "newmtl red\nKd 1 0 0\n");
    std::filesystem::create_directories(dir_ / "model");
    ASSERT_EQ(mkfifo((dir_ / "model/fifo.mtl").c_str(), 0600), 0);
    std::filesystem::create_symlink(outside, dir_ / "model/link.mtl");
    write("model/beside.mtl", "newmtl red\nKd 1 0 0\n");
    for (const char* library : {"beside.mtl", "../outside.mtl", "fifo.mtl", "/dev/zero", "link.mtl", "/dev/stdin",
                                ".\\beside.mtl"}) {
        SCOPED_TRACE(library);
        reset_mesh();
        const std::string path = write("model/square.obj", std::string("mtllib ") + library + "\n" + SQUARE_OBJ);
        ImportedMesh kept;
        ASSERT_TRUE(open_through_table(path, kept));
        EXPECT_EQ(Mesh.face_count, 2);
    }
}

// A glTF file's buffer lives in a companion file, which may be in a folder
// below it but not beside its folder.
TEST_F(ImportFolder, GltfReadsItsBufferFromBelowItsFolderOnly) {
    // One triangle: three float positions (36 bytes) and three byte indices.
    std::string bin(40, '\0');
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bin.data(), positions, sizeof positions);
    bin[36] = 0, bin[37] = 1, bin[38] = 2;
    write("model/buffers/tri.bin", bin);
    write("tri.bin", bin);
    const auto gltf = [&](const std::string& uri) {
        return write("model/tri.gltf", R"({
          "asset": {"version": "2.0"},
          "scene": 0, "scenes": [{"nodes": [0]}],
          "nodes": [{"mesh": 0, "translation": [5, 0, 0]}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
          "buffers": [{"uri": ")" + uri + R"(", "byteLength": 40}],
          "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 3}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                         "min": [0, 0, 0], "max": [1, 1, 0]},
                        {"bufferView": 1, "componentType": 5121, "count": 3, "type": "SCALAR"}]
        })");
    };
    ImportedMesh kept;
    ASSERT_TRUE(open_through_table(gltf("buffers/tri.bin"), kept));
    // The node's translation is applied.
    EXPECT_EQ(as_p3(kept.positions), (std::vector<P3>{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
    for (const std::string& uri : {std::string("../tri.bin"), (dir_ / "tri.bin").string(), std::string("buffers/none.bin")}) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(import_object_file(gltf(uri).c_str(), kept));
    }
}

// ---- the conversion of hand-built scenes -------------------------------------

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

SceneNode node_of(const std::vector<uint32_t>& meshes, const float* transform = IDENTITY) {
    SceneNode n;
    std::copy(transform, transform + 16, n.transform);
    n.meshes = meshes.data();
    n.mesh_count = uint32_t(meshes.size());
    return n;
}

// Two triangles of a square with unshared corners, one of them at -0.
const std::vector<float> SQUARE_POSITIONS = {0, 0, 0, 1, 0, 0, 1, 1, 0, -0.0f, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<uint32_t> SQUARE_TRIANGLES = {0, 1, 2, 3, 4, 5};

TEST(ConvertScene, WeldsOnPositionAndPlacesEveryNodeInOrder) {
    const SceneMesh mesh = {SQUARE_POSITIONS.data(), 6, SQUARE_TRIANGLES.data(), 2};
    const std::vector<uint32_t> only = {0};
    const float shifted[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const SceneNode nodes[] = {node_of(only), node_of(only, shifted)};
    ImportedMesh out;
    ASSERT_TRUE(convert_scene({&mesh, 1, nodes, 2}, out));
    EXPECT_EQ(out.source_vertex_count, 12u);
    EXPECT_EQ(out.source_face_count, 4u);
    EXPECT_EQ(out.mesh_face_count, 2u);
    EXPECT_FALSE(out.simplified);
    // -0 and 0 are one position; vertices are numbered by first use.
    EXPECT_EQ(as_p3(out.positions), (std::vector<P3>{{0, 0, 0},
                                                     {1, 0, 0},
                                                     {1, 1, 0},
                                                     {0, 1, 0},
                                                     {10, 0, 0},
                                                     {11, 0, 0},
                                                     {11, 1, 0},
                                                     {10, 1, 0}}));
    EXPECT_EQ(as_f3(out.faces), (std::vector<F3>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
}

TEST(ConvertScene, RefusesWhatCannotBeUsed) {
    const float inf = INFINITY;
    const std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<float> p_inf = {0, 0, 0, inf, 0, 0, 0, 1, 0};
    const std::vector<float> p_point = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    const std::vector<uint32_t> tri = {0, 1, 2}, past = {0, 1, 3}, only = {0}, missing = {1};
    const float huge[16] = {3e38f, 0, 0, 3e38f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* what;
        SceneMesh mesh;
        SceneNode node;
    };
    const Case cases[] = {
        {"an index past the mesh's vertices", {p.data(), 3, past.data(), 1}, node_of(only)},
        {"a node naming a mesh that is not there", {p.data(), 3, tri.data(), 1}, node_of(missing)},
        {"no triangle", {p.data(), 3, tri.data(), 0}, node_of(only)},
        {"an infinite position", {p_inf.data(), 3, tri.data(), 1}, node_of(only)},
        {"a position that overflows once placed", {p.data(), 3, tri.data(), 1}, node_of(only, huge)},
        {"a triangle that is one point", {p_point.data(), 3, tri.data(), 1}, node_of(only)},
        {"vertices without positions", {nullptr, 3, tri.data(), 1}, node_of(only)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_object_refusal();
        ImportedMesh out;
        EXPECT_FALSE(convert_scene({&c.mesh, 1, &c.node, 1}, out));
        EXPECT_FALSE(ObjectRefusal.too_large);
        EXPECT_TRUE(out.positions.empty() && out.faces.empty());
    }
    // A scene that places no mesh at all.
    ImportedMesh out;
    EXPECT_FALSE(convert_scene({nullptr, 0, nullptr, 0}, out));
}

// A grid of n x n squares in the plane z = 0, slightly curved in z.
struct Grid {
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
};

Grid grid(int n) {
    Grid g;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            const float fx = float(x) / n, fy = float(y) / n;
            g.positions.insert(g.positions.end(), {fx, fy, 0.1f * (fx - 0.5f) * (fx - 0.5f)});
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const uint32_t a = uint32_t(y * (n + 1) + x), b = a + 1, c = a + uint32_t(n) + 1, d = c + 1;
            g.triangles.insert(g.triangles.end(), {a, b, d, a, d, c});
        }
    }
    return g;
}

TEST(ConvertScene, PastTheLimitSimplifiesJustUnderIt) {
    const Grid g = grid(200);  // 40,401 vertices, 80,000 faces
    const SceneMesh mesh = {g.positions.data(), uint32_t(g.positions.size() / 3), g.triangles.data(),
                            uint32_t(g.triangles.size() / 3)};
    const std::vector<uint32_t> only = {0};
    const SceneNode node = node_of(only);
    ImportedMesh out;
    ASSERT_TRUE(convert_scene({&mesh, 1, &node, 1}, out));
    EXPECT_TRUE(out.simplified);
    EXPECT_EQ(out.welded_face_count, 80000u);
    EXPECT_LE(out.faces.size(), MESH_RECORD_LIMIT);
    EXPECT_GT(out.faces.size(), MESH_RECORD_LIMIT * 99 / 100);
    EXPECT_LE(out.positions.size(), MESH_RECORD_LIMIT);
    // The corners of the sheet stay where they were.
    Vec3 lo = out.positions[0], hi = lo;
    for (const Vec3& p : out.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_EQ(as_p3({lo, hi}), (std::vector<P3>{{0, 0, 0}, {1, 1, 0.025f}}));
    for (const Face& f : out.faces) {
        ASSERT_TRUE(f.a < out.positions.size() && f.b < out.positions.size() && f.c < out.positions.size());
    }
}

// Few enough faces but too many vertices (disjoint small triangles): fewer
// faces are asked for until the vertices they keep fit.
TEST(ConvertScene, TooManyVerticesAloneAlsoSimplifies) {
    const int count = 22000;  // 66,000 vertices
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
    for (int t = 0; t < count; ++t) {
        const float x = float(t % 150) * 3, y = float(t / 150) * 3;
        positions.insert(positions.end(), {x, y, 0, x + 1, y, 0, x, y + 1, 0});
        triangles.insert(triangles.end(), {uint32_t(3 * t), uint32_t(3 * t + 1), uint32_t(3 * t + 2)});
    }
    const SceneMesh mesh = {positions.data(), uint32_t(3 * count), triangles.data(), uint32_t(count)};
    const std::vector<uint32_t> only = {0};
    const SceneNode node = node_of(only);
    ImportedMesh out;
    ASSERT_TRUE(convert_scene({&mesh, 1, &node, 1}, out));
    EXPECT_TRUE(out.simplified);
    EXPECT_EQ(out.welded_vertex_count, 66000u);
    EXPECT_LE(out.positions.size(), MESH_RECORD_LIMIT);
    EXPECT_GT(out.positions.size(), MESH_RECORD_LIMIT * 9 / 10);
    EXPECT_LT(out.faces.size(), size_t(count));
}

// Triangles that each span the whole model (a stack of them) cannot be
// merged or dropped without changing its shape: the simplifier cannot bring
// them within the limit, and the refusal names the welded counts.
TEST(ConvertScene, WhatCannotBeSimplifiedIsRefusedAsTooLarge) {
    const int count = 70000;
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
    for (int t = 0; t < count; ++t) {
        const float z = float(t) / count, turn = float(t) * 2.399963f;
        const float c = std::cos(turn), s = std::sin(turn);
        positions.insert(positions.end(), {0, 0, z, c, s, z, -s, c, z});
        triangles.insert(triangles.end(), {uint32_t(3 * t), uint32_t(3 * t + 1), uint32_t(3 * t + 2)});
    }
    const SceneMesh mesh = {positions.data(), uint32_t(3 * count), triangles.data(), uint32_t(count)};
    const std::vector<uint32_t> only = {0};
    const SceneNode node = node_of(only);
    clear_object_refusal();
    ImportedMesh out;
    EXPECT_FALSE(convert_scene({&mesh, 1, &node, 1}, out));
    EXPECT_TRUE(ObjectRefusal.too_large);
    EXPECT_EQ(ObjectRefusal.vertex_count, 3u * count);
    EXPECT_EQ(ObjectRefusal.face_count, uint64_t(count));
    EXPECT_TRUE(out.faces.empty());
}

}  // namespace
}  // namespace format_test

#endif  // TESSALINE_IMPORT

namespace format_test {
namespace {

using TooLarge = MeshFixture;

// The 16-bit readers keep refusing files over the limit, now naming the
// counts they found, in 32 bits.
TEST_F(TooLarge, AscAndThreeDsRefusalsNameTheirCounts) {
    struct Case {
        const char* what;
        Bytes image;
        bool asc;
        uint64_t vertices, faces;
    };
    const std::vector<Vec3> many = numbered_vertices(40000);
    const std::vector<Face> two = {{0, 1, 2}, {3, 4, 5}};
    const Case cases[] = {
        {"ASC vertices", text_bytes("Tri-mesh, Vertices: 70000     Faces: 5\n"), true, 70000, 5},
        {"ASC faces", text_bytes("Tri-mesh, Vertices: 3     Faces: 65536\n"), true, 3, 65536},
        {"ASC counts beyond 32 bits", text_bytes("Tri-mesh, Vertices: 99999999999     Faces: 1\n"), true,
         4294967295u, 1},
        {"3DS, two objects", file_3ds(editor(mesh_object("a", many, two) + mesh_object("b", many, two))), false,
         80000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_object_refusal();
        EXPECT_FALSE(c.asc ? count_asc_object(c.image.data(), c.image.size())
                           : count_3ds_objects(c.image.data(), c.image.size()));
        EXPECT_TRUE(ObjectRefusal.too_large);
        EXPECT_EQ(ObjectRefusal.vertex_count, c.vertices);
        EXPECT_EQ(ObjectRefusal.face_count, c.faces);
        EXPECT_EQ(Mesh.vertex_count, 0);
    }
    EXPECT_EQ(object_too_large_text(80000, 4), "Object too large: 80000 vertices, 4 faces (at most 65535 of each).");
    // Other faults stay what they were, whatever the counts.
    clear_object_refusal();
    const Bytes bad_index = file_3ds(editor(mesh_object("a", many, {{0, 1, 40000}}) + mesh_object("b", many, two)));
    EXPECT_FALSE(count_3ds_objects(bad_index.data(), bad_index.size()));
    EXPECT_FALSE(ObjectRefusal.too_large);
}

// One entry per kind, tried in order: the main chunk, then the name's
// extension, then the ASC scanner.
TEST(ReaderTable, ChoosesByMainChunkThenExtensionThenAsc) {
    const Bytes chunk = {0x4D, 0x4D, 6, 0, 0, 0};
    const Bytes text = text_bytes("Tri-mesh, Vertices: 3");
    const ObjectFileKind imported =
#ifdef TESSALINE_IMPORT
        ObjectFileKind::imported;
#else
        ObjectFileKind::asc;  // no importer: the ASC scanner as before
#endif
    struct Case {
        const char* name;
        const Bytes& image;
        ObjectFileKind kind;
    };
    const Case cases[] = {
        {"model.obj", chunk, ObjectFileKind::three_ds},
        {"model.3ds", chunk, ObjectFileKind::three_ds},
        {"model.obj", text, imported},
        {"3DSMaxExport.STL", text, imported},
        {"dir.ply/model.Ply", text, imported},
        {"scene.glb", text, imported},
        {"scene.gltf", text, imported},
        {"machine.fbx", text, imported},
        {"scene.dae", text, imported},
        {"cube.off", text, imported},
        {"model.asc", text, ObjectFileKind::asc},
        {"MODEL.ASC", text, ObjectFileKind::asc},
        {"texture.raw", text, ObjectFileKind::asc},
        {"not-a-chunk.3ds", text, ObjectFileKind::asc},
        {"obj", text, ObjectFileKind::asc},
        {".obj.txt", text, ObjectFileKind::asc},
        {"model.obj/", text, ObjectFileKind::asc},
        {"noextension", text, ObjectFileKind::asc},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(object_file_kind(c.name, c.image.data(), c.image.size()), c.kind) << c.name;
    }
    // Without a name, only the bytes decide.
    EXPECT_EQ(object_file_kind(chunk.data(), chunk.size()), ObjectFileKind::three_ds);
    EXPECT_EQ(object_file_kind(text.data(), text.size()), ObjectFileKind::asc);
}

}  // namespace
}  // namespace format_test
