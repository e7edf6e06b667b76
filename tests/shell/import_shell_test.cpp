// Imported object files in the shell: kept for the run, and the refusals'
// messages at start-up.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/object_reader.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "shell/command_line.h"
#include "shell/object_file.h"
#include "shell/raw_texture.h"
#include "shell/status_line.h"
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

#ifdef TESSALINE_IMPORT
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

// ---- the command line ---------------------------------------------------------

int run_with(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"tessaline"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return run_from_command_line(int(argv.size()), argv.data());
}

// Help, version and usage errors are answered before any display is asked for.
TEST_F(ImportShellTest, HelpVersionAndUsageErrorsOpenNoDisplay) {
#ifdef __EMSCRIPTEN__
    // Under node, GoogleTest's capture of the standard streams ends the
    // whole process at the first capture (a one-line capture alone does);
    // and the page has no command line.
    GTEST_SKIP() << "GoogleTest cannot capture standard output under node";
#endif
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out, err;
    };
    const std::string usage = std::string(USAGE_TEXT) + "\n";
    const Case cases[] = {
        {{"--help"}, 0, usage.substr(0, usage.size() - 1), ""},
        {{"--version"}, 0, std::string("tessaline ") + tessaline_version() + "\n", ""},
        {{"--bogus"}, 2, "", usage},
        {{"-h"}, 2, "", usage},
        {{GOOD_3DS, GOOD_3DS}, 2, "", usage},
        {{"--help", "--version"}, 2, "", usage},
        {{GOOD_3DS, "--help"}, 2, "", usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        headless_reset(0, 0);  // no display at all: a start-up would end with 1
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_with(c.args), c.exit_code);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        if (c.out.empty()) {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(err, c.err);
        EXPECT_FALSE(Headless.window_open);
        EXPECT_EQ(Headless.window_width, 0);
        EXPECT_TRUE(Headless.dialogs.empty());
    }
    EXPECT_NE(std::string(tessaline_version()), "unknown");
}

// A file on the command line opens instead of the dialog, with the same
// reader choice, messages and exit codes.
TEST_F(ImportShellTest, AFileOnTheCommandLineOpensWithoutTheDialog) {
    struct Case {
        std::string path;
        int exit_code;  // 99: the binding's quit once the script is used up
        uint16_t vertices, faces;
        std::string message;
    };
    std::vector<Case> cases = {
        {GOOD_3DS, 99, 26, 48, ""},
        {test_object("asc/TESTI.ASC"), 99, 7, 7, ""},
        {test_object("3ds/empty.3ds"), 1, 0, 0, OBJECT_FILE_ERROR_TEXT},
        {(dir_ / "missing.obj").string(), 1, 0, 0, OBJECT_FILE_ERROR_TEXT},
    };
#ifdef TESSALINE_IMPORT
    cases.push_back({copy_mesh("box.obj"), 99, 8, 12, ""});
    cases.push_back({copy_mesh("points.ply"), 1, 0, 0, OBJECT_FILE_ERROR_TEXT});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ShellTest::SetUp();
        headless_auto_quit_after(2);
        Mesh = {0, 0};
        EXPECT_EQ(run_with({c.path}), c.exit_code);
        EXPECT_TRUE(Headless.dialogs.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(Headless.message_boxes.empty());
            EXPECT_EQ(Mesh.vertex_count, c.vertices);
            EXPECT_EQ(Mesh.face_count, c.faces);
        } else {
            ASSERT_EQ(Headless.message_boxes.size(), 1u);
            EXPECT_EQ(Headless.message_boxes[0], c.message);
        }
        EXPECT_FALSE(Headless.window_open);
    }
}

// ---- dropped files -------------------------------------------------------------

#ifdef TESSALINE_IMPORT
// A dropped object file becomes the "file" object as at start-up; an unusable
// one is reported and the current object stays; a ".raw" file is the texture.
TEST_F(ImportShellTest, DroppedFilesOpenAsTheFileObjectOrTheTexture) {
    start();
    ASSERT_EQ(Mesh.vertex_count, 26);
    send(key_event(KEY_CURRENT_OBJECT));  // "hrt"
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), 1);
    draw_panel();
    const std::vector<uint32_t> panel_hrt(ControlPanel, ControlPanel + PANEL_WIDTH * PANEL_HEIGHT);

    send(drop_event(copy_mesh("box.obj"), 20, 60));
    EXPECT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    EXPECT_EQ(ObjectFile.kind, ObjectFileKind::imported);
    EXPECT_EQ(Mesh.vertex_count, 8);
    EXPECT_EQ(Mesh.face_count, 12);
    // The panel image now names "file".
    EXPECT_FALSE(std::equal(panel_hrt.begin(), panel_hrt.end(), ControlPanel));
    EXPECT_TRUE(Headless.message_boxes.empty());

    // Unusable: the message, and the box stays the current object and the ObjectFile.
    for (const char* name : {"points.ply", "invalid.off"}) {
        send(drop_event(copy_mesh(name)));
        EXPECT_EQ(Mesh.vertex_count, 8);
        EXPECT_EQ(ObjectFile.kind, ObjectFileKind::imported);
    }
    ASSERT_EQ(Headless.message_boxes.size(), 2u);
    EXPECT_EQ(Headless.message_boxes[0], OBJECT_FILE_ERROR_TEXT);
    for (int press = 0; press < 6; ++press) send(key_event(KEY_CURRENT_OBJECT));
    EXPECT_EQ(Mesh.vertex_count, 8);

    // A 3DS file dropped works as at start-up too.
    send(drop_event(GOOD_3DS));
    EXPECT_EQ(ObjectFile.kind, ObjectFileKind::three_ds);
    EXPECT_EQ(Mesh.vertex_count, 26);

    // A raw texture, in any case of its extension.
    const std::string raw = (dir_ / "Texture.RAW").string();
    std::ofstream(raw, std::ios::binary) << std::string(RAW_TEXTURE_BYTES, '\x40');
    send(drop_event(raw));
    EXPECT_EQ(TextureMap[0] & 0xFFFFFFu, 0x404040u);
    EXPECT_EQ(Mesh.vertex_count, 26);
    EXPECT_EQ(Headless.message_boxes.size(), 2u);
}

// Dropped while a surface is shown: the profile editor's area is blacked out.
TEST_F(ImportShellTest, ADropLeavingTheSurfacesBlacksOutTheProfileEditor) {
    start();
    for (int press = 0; press < 3; ++press) send(key_event(KEY_CURRENT_OBJECT));  // "r.s."
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_REVOLUTION);
    sync_frame_settings();
    Headless.filled.clear();
    send(drop_event(copy_mesh("Cube.off")));
    EXPECT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    EXPECT_EQ(Mesh.face_count, 12);
    const bool blacked = std::any_of(Headless.filled.begin(), Headless.filled.end(), [](const FilledRect& r) {
        return r.left == profile_editor_left() && r.top == profile_editor_top() &&
               r.right == profile_editor_left() + PROFILE_EDITOR_SIZE &&
               r.bottom == profile_editor_top() + PROFILE_EDITOR_SIZE;
    });
    EXPECT_TRUE(blacked);
}

// The over-limit engine opens simplified, and the status line says so.
TEST_F(ImportShellTest, ASimplifiedFileSaysSoInTheStatusLine) {
    headless_reset(1280, 720);
    const std::string engine = copy_mesh("2CylinderEngine.glb");
    headless_dialog_answers({engine});
    start();
    EXPECT_LE(Mesh.face_count, 65535);
    ASSERT_TRUE(StatusLine.showing);
    EXPECT_EQ(std::string(StatusLine.text),
              "simplified from " + std::to_string(ObjectFile.imported.welded_face_count) + " to " +
                  std::to_string(Mesh.face_count) + " faces");
    EXPECT_GT(ObjectFile.imported.welded_face_count, 65535u);
    // A file that fits says nothing.
    clear_status_line();
    send(drop_event(copy_mesh("box.obj")));
    EXPECT_FALSE(StatusLine.showing);
    send(drop_event(engine));
    EXPECT_TRUE(StatusLine.showing);
}
#endif

// X with no dialog to show says so in the status line, and the program goes on.
TEST_F(ImportShellTest, XWithoutADialogSaysSoInTheStatusLine) {
    headless_dialog_answers({GOOD_3DS, HEADLESS_DIALOG_UNAVAILABLE});
    start();
    const uint32_t texel = TextureMap[100];
    send(key_event(KEY_X));
    ASSERT_TRUE(StatusLine.showing);
    EXPECT_EQ(std::string(StatusLine.text), RAW_DIALOG_UNAVAILABLE_TEXT);
    EXPECT_EQ(TextureMap[100], texel);
    EXPECT_TRUE(Headless.message_boxes.empty());
    EXPECT_TRUE(ColorBuffer != nullptr);
}

}  // namespace
