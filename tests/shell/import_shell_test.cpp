// Imported object files in the shell: kept for the run, and the refusals'
// messages at start-up.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/object_reader.h"
#include "mesh/mesh.h"
#include "shell/object_file.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_CURRENT_OBJECT = 0x71;  // F2 cycles "cur object"

class ImportShellTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("import-shell-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ShellTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string copy_mesh(const char* name) {
        const std::filesystem::path to = dir_ / name;
        std::filesystem::copy_file(std::filesystem::path(TESSALINE_TESTDATA_DIR) / "meshes" / name, to);
        return to.string();
    }
    std::filesystem::path dir_;
};

std::vector<Vec3> mesh_positions() {
    return std::vector<Vec3>(VertexPosition, VertexPosition + Mesh.vertex_count);
}

bool same_positions(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    }
    return true;
}

#ifdef TESSALINE_IMPORT
// "cur object" back to "file" gives the same Mesh again, even once the file
// on disk is gone.
TEST_F(ImportShellTest, TheImportedMeshIsKeptForTheRun) {
    const std::string path = copy_mesh("WusonOBJ.obj");
    headless_dialog_answers({path});
    start();
    EXPECT_EQ(ObjectFile.kind, ObjectFileKind::imported);
    EXPECT_EQ(Mesh.vertex_count, 2117);
    EXPECT_EQ(Mesh.face_count, 3732);
    const std::vector<Vec3> first = mesh_positions();
    const std::vector<Face> faces(FaceIndices, FaceIndices + Mesh.face_count);
    std::filesystem::remove(path);
    for (int press = 0; press < 6; ++press) send(key_event(KEY_CURRENT_OBJECT));
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    ASSERT_EQ(Mesh.vertex_count, 2117);
    EXPECT_TRUE(same_positions(mesh_positions(), first));
    EXPECT_TRUE(std::equal(faces.begin(), faces.end(), FaceIndices, [](const Face& x, const Face& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c;
    }));
    EXPECT_TRUE(Headless.message_boxes.empty());
}
#endif

// Files the readers refuse end start-up with the message that says why.
TEST_F(ImportShellTest, RefusedFilesEndStartUpWithTheirMessage) {
    const std::string big_asc = (dir_ / "big.asc").string();
    std::ofstream(big_asc) << "Tri-mesh, Vertices: 70000     Faces: 140000\n";
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {big_asc, "Object too large: 70000 vertices, 140000 faces (at most 65535 of each)."},
    };
#ifdef TESSALINE_IMPORT
    cases.push_back({copy_mesh("points.ply"), OBJECT_FILE_ERROR_TEXT});
    cases.push_back({copy_mesh("invalid.off"), OBJECT_FILE_ERROR_TEXT});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ShellTest::SetUp();
        headless_dialog_answers({c.path});
        EXPECT_FALSE(start_up());
        EXPECT_EQ(ExitCode, 1);
        ASSERT_EQ(Headless.message_boxes.size(), 1u);
        EXPECT_EQ(Headless.message_boxes[0], c.message);
        EXPECT_EQ(Headless.message_box_styles[0], MessageStyle::file_error);
        EXPECT_FALSE(Headless.window_open);
    }
}

}  // namespace
