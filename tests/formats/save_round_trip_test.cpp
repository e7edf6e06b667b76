// Saving what is on the screen and reading it back: the pair of files that
// "save obj." writes, from a real object after a real frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "format_test_support.h"
#include "maps/lights.h"
#include "mesh/derived.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace format_test {
namespace {

const std::string OBJECTS_DIR = std::string(TESSALINE_TESTDATA_DIR) + "/objects/";

uint32_t bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

std::vector<std::array<uint32_t, 3>> position_bits(const Vec3* p, int n) {
    std::vector<std::array<uint32_t, 3>> r;
    for (int i = 0; i < n; ++i) r.push_back({bits(p[i].x), bits(p[i].y), bits(p[i].z)});
    return r;
}

// jeep1.3ds in canonical form, drawn once at a turned angle into a small
// view, so TransformedPosition holds screen positions unlike the model ones.
class SaveRoundTrip : public MeshFixture {
  protected:
    void SetUp() override {
        MeshFixture::SetUp();
        headless_reset(560, 220);
        ASSERT_TRUE(set_view_geometry(560, 220));
        ASSERT_TRUE(allocate_view_buffers());
        reset_lights();
        build_initial_maps();
        ASSERT_TRUE(read_3ds(read_bytes(OBJECTS_DIR + "3ds/jeep1.3ds")));
        refresh_derived_geometry(PROJECTION_XY);
        FrameSettings = {MODEL_FLAT, 1, 0, 0, 0};
        AngleX = 37;
        AngleY = 101;
        AngleZ = 5;
        render_frame();
        model_ = position_bits(VertexPosition, Mesh.vertex_count);
        screen_ = position_bits(TransformedPosition, Mesh.vertex_count);
        faces_ = mesh_faces();
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("tessaline_save_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(dir_);
        release_view_buffers();
        MeshFixture::TearDown();
    }

    // The two writers in the command's order.
    static void save_into(const std::filesystem::path& dir) {
        write_asc_file((dir / "object.asc").string().c_str());
        write_3ds_file((dir / "object.3ds").string().c_str());
    }

    bool mesh_as_before() const {
        return position_bits(VertexPosition, Mesh.vertex_count) == model_ &&
               position_bits(TransformedPosition, Mesh.vertex_count) == screen_ && mesh_faces() == faces_;
    }

    std::vector<std::array<uint32_t, 3>> model_, screen_;
    std::vector<F3> faces_;
    std::filesystem::path dir_;
};

TEST_F(SaveRoundTrip, BothFilesReadBackAsWritten) {
    ASSERT_NE(model_, screen_);
    const uint16_t vertices = Mesh.vertex_count, faces = Mesh.face_count;
    const std::vector<Vec3> screen(TransformedPosition, TransformedPosition + vertices);
    save_into(dir_);

    reset_mesh();
    ASSERT_TRUE(read_3ds(read_bytes((dir_ / "object.3ds").string())));
    EXPECT_EQ(Mesh.vertex_count, vertices);
    EXPECT_EQ(Mesh.face_count, faces);
    EXPECT_EQ(mesh_faces(), faces_);
    // The model-space positions, bit for bit.
    EXPECT_EQ(position_bits(VertexPosition, Mesh.vertex_count), model_);

    reset_mesh();
    const Bytes text = read_bytes((dir_ / "object.asc").string());
    ASSERT_TRUE(read_asc(text));
    EXPECT_EQ(Mesh.vertex_count, vertices);
    EXPECT_EQ(Mesh.face_count, faces);
    EXPECT_EQ(mesh_faces(), faces_);
    // The frame's screen positions with six decimals truncated from the
    // stored float: at most 1e-6 short in magnitude, never beyond, and read
    // back as the float nearest to the written decimal.
    for (int i = 0; i < vertices; ++i) {
        const float got[3] = {VertexPosition[i].x, VertexPosition[i].y, VertexPosition[i].z};
        const float was[3] = {screen[size_t(i)].x, screen[size_t(i)].y, screen[size_t(i)].z};
        for (int k = 0; k < 3; ++k) {
            std::string written;
            format_decimal_coordinate(written, was[k]);
            const long double decimal = std::strtold(written.c_str(), nullptr);
            const long double exact = was[k];
            ASSERT_LE(std::fabs(decimal), std::fabs(exact)) << written;
            ASSERT_LT(std::fabs(exact) - std::fabs(decimal), 1e-6L) << written;
            ASSERT_LE(written.size() - written.find('.') - 1, 6u) << written;
            ASSERT_EQ(bits(got[k]), bits(static_cast<float>(decimal)))
                << "vertex " << i << " axis " << k << " " << written;
        }
    }
}

// What "save obj." writes, byte for byte, for the two real sample objects at
// the fixture's turned angle:
// the files of golden/ were written by the Linux build, so every other build
// (Windows, with its own C runtime) must write exactly the same bytes.
// TESSALINE_REGENERATE_GOLDEN=1 writes them anew.
TEST_F(SaveRoundTrip, FilesEqualTheGoldenBytes) {
    const bool regenerate = std::getenv("TESSALINE_REGENERATE_GOLDEN") != nullptr;
    const std::string golden = std::string(TESSALINE_TESTDATA_DIR) + "/golden/";
    const std::string samples = std::string(TESSALINE_SOURCE_DIR) + "/assets/objects/";
    struct Case {
        std::string object, name;
    };
    const Case cases[] = {
        {samples + "PXLSHIP.3DS", "save_pxlship"},
        {samples + "fels.3ds", "save_fels"},
    };
    for (const Case& c : cases) {
        reset_mesh();
        ASSERT_TRUE(read_3ds(read_bytes(c.object))) << c.object;
        refresh_derived_geometry(PROJECTION_XY);
        render_frame();
        const std::filesystem::path out = dir_ / c.name;
        std::filesystem::create_directories(out);
        save_into(out);
        for (const char* kind : {"asc", "3ds"}) {
            const std::string written = (out / (std::string("object.") + kind)).string();
            const std::string expected = golden + c.name + "." + kind;
            if (regenerate) {
                std::filesystem::copy_file(written, expected, std::filesystem::copy_options::overwrite_existing);
            }
            const Bytes bytes = read_bytes(written);
            ASSERT_FALSE(bytes.empty()) << written;
            EXPECT_TRUE(bytes == read_bytes(expected)) << c.name << "." << kind << " differs from " << expected;
        }
    }
}

TEST_F(SaveRoundTrip, FailedSaveKeepsTheMeshAndALaterSaveSucceeds) {
    // A directory that cannot take files: a path through a regular file
    // fails for every user; a read-only directory fails unless the tests
    // run with the privilege to ignore permissions.
    const std::filesystem::path not_a_dir = dir_ / "plain_file";
    { std::ofstream(not_a_dir) << "x"; }
    const std::filesystem::path read_only = dir_ / "read_only";
    std::filesystem::create_directory(read_only);
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Whether they bind is asked of the directory itself: a privileged user
    // writes anyway, and on Windows a directory's read-only flag guards
    // nothing.
    const bool permissions_bind = !std::ofstream(read_only / "probe");
    std::filesystem::remove(read_only / "probe");

    save_into(not_a_dir);
    EXPECT_TRUE(mesh_as_before());
    EXPECT_EQ(read_bytes(not_a_dir.string()), text_bytes("x"));
    save_into(read_only);
    EXPECT_TRUE(mesh_as_before());
    if (permissions_bind) {
        EXPECT_TRUE(std::filesystem::is_empty(read_only));
    }

    const std::filesystem::path writable = dir_ / "writable";
    std::filesystem::create_directory(writable);
    save_into(writable);
    EXPECT_TRUE(mesh_as_before());
    Bytes image;
    build_3ds_image(image);
    EXPECT_EQ(read_bytes((writable / "object.3ds").string()), image);
    std::string text;
    build_asc_text(text);
    EXPECT_EQ(read_bytes((writable / "object.asc").string()), text_bytes(text));
}

}  // namespace
}  // namespace format_test
