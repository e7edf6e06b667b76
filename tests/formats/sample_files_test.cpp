// The real-world object files in tests/data/objects (their origins and
// licences are listed in its README, which also gives the counts below).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "format_test_support.h"
#include "formats/object_reader.h"

namespace format_test {
namespace {

using SampleFiles = MeshFixture;

const std::string OBJECTS_DIR = std::string(TESSALINE_TESTDATA_DIR) + "/objects/";

struct SampleFile {
    const char* path;  // below OBJECTS_DIR
    bool accepted;
    int vertices;  // 3DS: totals over every mesh object; ASC: the first tri-mesh object
    int faces;
};

const SampleFile SAMPLE_FILES[] = {
    {"3ds/RotatingCube.3DS", true, 26, 12},
    {"3ds/CameraRollAnim.3ds", true, 26, 12},
    {"3ds/CameraRollAnimWithChildObject.3ds", true, 52, 24},
    {"3ds/test1.3ds", true, 288, 108},
    {"3ds/fels.3ds", true, 386, 768},
    {"3ds/empty.3ds", false, 0, 0},
    {"3ds/jeep1.3ds", true, 1948, 2032},
    {"3ds/SCENE2.3DS", true, 8, 12},
    {"3ds/PXLSHIP.3DS", true, 129, 230},
    {"3ds/PASKA2.3DS", true, 446, 782},
    {"3ds/CITYBBK.3DS", true, 856, 1153},
    {"3ds/UUSALKU.3DS", true, 180, 324},
    {"3ds/cube_four_instances.3ds", true, 8, 12},
    {"3ds/wrong.3ds", false, 0, 0},  // text: goes to the ASC reader
    {"3ds/boat.3ds", true, 3747, 3792},
    {"3ds/firtree.3ds", true, 17757, 7739},
    {"3ds/polyhedron.3ds", true, 26, 48},
    {"asc/CITY.ASC", true, 16, 8},
    {"asc/UUSALKU.ASC", true, 152, 272},
    {"asc/TESTI.ASC", true, 7, 7},
};

// The reader the program chooses for the file, from its first two bytes.
bool read_object_file(const Bytes& image) {
    return object_file_kind(image.data(), image.size()) == ObjectFileKind::three_ds ? read_3ds(image) : read_asc(image);
}

TEST_F(SampleFiles, CountsOfEveryFile) {
    std::set<std::string> listed;
    for (const SampleFile& file : SAMPLE_FILES) {
        SCOPED_TRACE(file.path);
        listed.insert(file.path);
        reset_mesh();
        const Bytes image = read_bytes(OBJECTS_DIR + file.path);
        ASSERT_EQ(image.size(), std::filesystem::file_size(OBJECTS_DIR + file.path));
        ASSERT_EQ(read_object_file(image), file.accepted);
        if (!file.accepted) continue;
        EXPECT_EQ(Mesh.vertex_count, file.vertices);
        EXPECT_EQ(Mesh.face_count, file.faces);
        for (const F3& face : mesh_faces()) {
            ASSERT_LT(*std::max_element(face.begin(), face.end()), Mesh.vertex_count);
        }
        for (const P3& p : mesh_positions()) {
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        }
    }
    // A file added to the folder must be added to the table as well.
    for (const char* kind : {"3ds", "asc"}) {
        for (const auto& entry : std::filesystem::directory_iterator(OBJECTS_DIR + kind)) {
            EXPECT_TRUE(listed.count(std::string(kind) + "/" + entry.path().filename().string()))
                << entry.path().filename();
        }
    }
}

TEST_F(SampleFiles, AscFirstObjectAsWritten) {
    ASSERT_TRUE(read_asc(read_bytes(OBJECTS_DIR + "asc/TESTI.ASC")));
    const auto positions = mesh_positions();
    EXPECT_EQ(positions[0], (P3{static_cast<float>(-229.382202L), static_cast<float>(-272.040527L),
                                static_cast<float>(-177.357361L)}));
    EXPECT_TRUE(std::signbit(positions[4][1]));  // "Y: -0"
    EXPECT_EQ(positions[6][1], 0.0f);            // "Y: 0", no decimal point
    const std::vector<F3> faces = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {2, 6, 3}, {3, 6, 4}, {3, 4, 0}};
    EXPECT_EQ(mesh_faces(), faces);
}

// The same scene saved in both formats: the ASC file's first object is the
// 3DS file's first mesh object.
TEST_F(SampleFiles, SameSceneInBothFormats) {
    ASSERT_TRUE(read_3ds(read_bytes(OBJECTS_DIR + "3ds/UUSALKU.3DS")));
    const auto positions = mesh_positions();
    const auto faces = mesh_faces();
    reset_mesh();
    ASSERT_TRUE(read_asc(read_bytes(OBJECTS_DIR + "asc/UUSALKU.ASC")));
    ASSERT_EQ(Mesh.face_count, 272);
    EXPECT_EQ(mesh_faces(), std::vector<F3>(faces.begin(), faces.begin() + 272));
    const auto text_positions = mesh_positions();
    for (size_t i = 0; i < text_positions.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // Six decimals in the text against the binary floats.
            ASSERT_NEAR(text_positions[i][k], positions[i][k], 1e-4) << "vertex " << i;
        }
    }
}

// Each file written by the writers from a real object reads back.
TEST_F(SampleFiles, WritersRoundTripARealObject) {
    ASSERT_TRUE(read_3ds(read_bytes(OBJECTS_DIR + "3ds/jeep1.3ds")));
    const auto positions = mesh_positions();
    const auto faces = mesh_faces();
    for (int i = 0; i < Mesh.vertex_count; ++i) TransformedPosition[i] = VertexPosition[i];
    Bytes image;
    build_3ds_image(image);
    std::string text;
    build_asc_text(text);

    reset_mesh();
    ASSERT_TRUE(read_3ds(image));
    EXPECT_EQ(mesh_positions(), positions);
    EXPECT_EQ(mesh_faces(), faces);

    reset_mesh();
    ASSERT_TRUE(read_asc(text_bytes(text)));
    EXPECT_EQ(mesh_faces(), faces);
    const auto text_positions = mesh_positions();
    for (size_t i = 0; i < positions.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // Truncated to six decimals: below 1e-6 short, never above.
            ASSERT_LE(std::fabs(text_positions[i][k]), std::fabs(positions[i][k])) << "vertex " << i;
            ASSERT_NEAR(text_positions[i][k], positions[i][k], 1.01e-6 + std::fabs(positions[i][k]) * 1e-7);
        }
    }
}

}  // namespace
}  // namespace format_test
