/*
 * Checks the 3DS writer and reader against each other and against images put together from nested
 * chunk helpers. Writer tests fill the shared mesh with set_mesh, then compare the built image
 * field by field or the file on disk byte by byte. Reader tests pass an image to read_3ds, or to
 * the counting pass count_3ds_objects, and then look at Mesh and the stored data. Since Mesh is
 * shared, tables of cases reset or preset it before each load. An optional last argument of the
 * chunk helpers replaces the real length.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "format_test_support.h"
#include "formats/file_write.h"

namespace format_test {
namespace {

using Reader3ds = MeshFixture;

// -0.0 equals 0.0 under ==, so its sign needs a separate check; 3e-7 and -1e20 bring in very small
// and very large floats.
const std::vector<Vec3> WRITER_VERTICES = {
    {0.5f, -0.25f, 1.0f}, {-1.0f, 0.0f, -0.0f}, {0.1f, 3e-7f, -1e20f}, {7.0f, 8.0f, 9.0f}};
const std::vector<Face> WRITER_FACES = {{0, 1, 2}, {3, 2, 1}, {1, 3, 0}};

// Lowest byte first. The top byte is widened to uint32_t before the shift, because as an int a
// value of 128 or more would reach the sign bit. There is no bounds check, so at + 3 must lie
// inside the image.
uint32_t get_u32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

uint16_t get_u16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST_F(Reader3ds, WriterLayoutAndRoundTrip) {
    set_mesh(WRITER_VERTICES, WRITER_FACES);
    Bytes image;
    build_3ds_image(image);
    // The fixed 41 bytes are six 6-byte headers, the name's single zero byte and two 2-byte
    // counts. In all 41 + 48 + 24 = 113.
    const uint32_t v = 4, f = 3, length = 41 + 12 * v + 8 * f;
    // Must stop the test on a mismatch, since the field reads below index the image unchecked.
    ASSERT_EQ(image.size(), length);
    struct Field {
        size_t offset;
        int bytes;
        uint32_t value;
    };
    // A length counts its own 6-byte header and all that is inside, so the nested ones here are
    // 113, 107, 101 and 94. The vertex list starts at 25 and takes 8 + 48 = 56 bytes, which puts
    // the face list at 81, its first record at 89 and that record's flags at 95.
    const Field fields[] = {
        {0, 2, 0x4D4D},
        {2, 4, length},
        {6, 2, 0x3D3D},
        {8, 4, length - 6},
        {12, 2, 0x4000},
        {14, 4, length - 12},
        {18, 1, 0},
        {19, 2, 0x4100},
        {21, 4, length - 19},
        {25, 2, 0x4110},
        {27, 4, 8 + 12 * v},
        {31, 2, v},
        {33 + 12 * v, 2, 0x4120},
        {35 + 12 * v, 4, 8 + 8 * f},
        {39 + 12 * v, 2, f},
        {41 + 12 * v + 6, 2, 0},  // first face's flags
    };
    for (const Field& field : fields) {
        const uint32_t got = field.bytes == 4   ? get_u32(image, field.offset)
                             : field.bytes == 2 ? get_u16(image, field.offset)
                                                : image[field.offset];
        EXPECT_EQ(got, field.value) << "offset " << field.offset;
    }

    reset_mesh();
    ASSERT_TRUE(read_3ds(image));
    EXPECT_EQ(mesh_positions(), as_p3(WRITER_VERTICES));
    EXPECT_TRUE(std::signbit(VertexPosition[1].z));  // stored bits, not just equal values
    EXPECT_EQ(mesh_faces(), as_f3(WRITER_FACES));
}

// The trailing zeros go into the length fields of both lists, the mesh, the object and the editor,
// so the face list can only be found from the vertex count.
TEST_F(Reader3ds, ZeroInnerLengthsLoad) {
    // Only the main chunk's length is real; entered chunks' lengths are never read.
    const auto v = numbered_vertices(5);
    const auto f = fan_faces(5);
    const Bytes image =
        file_3ds(editor(named_object("box", chunk(0x4100, vertex_list(v, 0) + face_list(f, {}, 0), 0), 0), 0));
    ASSERT_TRUE(read_3ds(image));
    EXPECT_EQ(mesh_positions(), as_p3(v));
    EXPECT_EQ(mesh_faces(), as_f3(f));
}

// The second object's vertices are stored behind the first's, and its face indices are raised by
// the 8 vertices already there, so index 0 of "b" becomes 8.
TEST_F(Reader3ds, ObjectsAreMergedBehindEachOther) {
    const auto v8 = numbered_vertices(8), v12 = numbered_vertices(12);
    const auto f8 = fan_faces(8), f12 = fan_faces(12);
    ASSERT_TRUE(read_3ds(file_3ds(editor(mesh_object("a", v8, f8) + mesh_object("b", v12, f12)))));
    ASSERT_EQ(Mesh.vertex_count, 20);
    ASSERT_EQ(Mesh.face_count, f8.size() + f12.size());
    auto positions = as_p3(v8);
    for (const P3& p : as_p3(v12)) positions.push_back(p);
    EXPECT_EQ(mesh_positions(), positions);
    const auto faces = mesh_faces();
    for (size_t j = 0; j < f12.size(); ++j) {
        const F3 expected = {uint16_t(f12[j].a + 8), uint16_t(f12[j].b + 8), uint16_t(f12[j].c + 8)};
        EXPECT_EQ(faces[f8.size() + j], expected);
    }
}

// Puts chunks the reader has no use for beside the editor, beside the objects, beside the mesh,
// between the two lists and behind the face records. Their lengths are real, which is what lets
// the reader step over them.
TEST_F(Reader3ds, UnknownChunksAreSkipped) {
    const auto v = numbered_vertices(4);
    const auto f = fan_faces(4);
    const Bytes version = chunk(0x0002, u32(3));
    const Bytes material = chunk(0xAFFF, chunk(0xA000, Bytes{'m', 0}));
    const Bytes face_children = chunk(0x4130, Bytes{'m', 0} + u16(1) + u16(0)) + chunk(0x4150, u32(1) + u32(1));
    const Bytes first =
        named_object("a", chunk(0x4100, vertex_list(v) + chunk(0x4140, u16(0)) + face_list(f, face_children)) +
                              chunk(0x4011, Bytes{1, 2, 3}));
    const Bytes keyframer = chunk(0xB000, chunk(0xB00A, u16(5)));
    const Bytes image =
        file_3ds(version + editor(chunk(0x3D3E, u32(3)) + material + first + mesh_object("b", v, f)) + keyframer);
    ASSERT_TRUE(read_3ds(image));
    EXPECT_EQ(Mesh.vertex_count, 8);
    EXPECT_EQ(Mesh.face_count, 4);
    // Each fan of 4 vertices has 2 faces, so face 2 is the first of "b": {0, 1, 2} raised by the 4
    // vertices of "a".
    EXPECT_EQ(mesh_faces()[2], (F3{4, 5, 6}));
}

// Object chunks without a triangle mesh (lights, cameras).
TEST_F(Reader3ds, NonMeshObjects) {
    const auto v = numbered_vertices(3);
    const std::vector<Face> f = {{0, 1, 2}};
    const Bytes light = named_object("light", chunk(0x4600, f32(1) + f32(2) + f32(3)));
    const Bytes light_zero_length = named_object("light", chunk(0x4600, f32(1) + f32(2) + f32(3)), 0);
    struct Case {
        const char* name;
        Bytes objects;
        bool accepted;
        int vertices;
    };
    // A bounded light adds nothing and leaves its neighbours alone. With a zero length it takes in
    // the object behind it: before the only mesh nothing is left to load, and after "m" it costs
    // "n", so 3 vertices remain instead of 6.
    const Case cases[] = {
        {"light before mesh", light + mesh_object("m", v, f), true, 3},
        {"light between meshes", mesh_object("m", v, f) + light + mesh_object("n", v, f), true, 6},
        {"light after the last mesh", mesh_object("m", v, f) + light, true, 3},
        // Without a usable length the search runs on through the mesh behind it.
        {"unbounded light before mesh", light_zero_length + mesh_object("m", v, f), false, 0},
        {"unbounded light after mesh", mesh_object("m", v, f) + light_zero_length + mesh_object("n", v, f), true, 3},
        {"object with an empty mesh chunk", named_object("e", chunk(0x4100, {})) + mesh_object("m", v, f), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_mesh();
        ASSERT_EQ(read_3ds(file_3ds(editor(c.objects))), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(Mesh.vertex_count, c.vertices);
            EXPECT_EQ(mesh_faces().back(),
                      (F3{uint16_t(c.vertices - 3), uint16_t(c.vertices - 2), uint16_t(c.vertices - 1)}));
        }
    }
}

TEST_F(Reader3ds, RejectedImages) {
    const auto v = numbered_vertices(3);
    const std::vector<Face> f = {{0, 1, 2}};
    const Bytes good = file_3ds(editor(mesh_object("m", v, f)));
    Bytes short_by_one = good;
    // Byte 2 is the low byte of the main length. The file is small enough that one step down or up
    // needs no borrow or carry.
    short_by_one[2] -= 1;
    Bytes long_by_one = good;
    long_by_one[2] += 1;
    Bytes wrong_id = good;
    wrong_id[0] = 0x4C;
    // 40000 + 40000 vertices fit no 16-bit count.
    const auto big = numbered_vertices(40000);
    struct Case {
        const char* name;
        Bytes image;
    };
    // The main length must equal the image size exactly. Indices are checked against their own
    // object before they are raised: 4 in "n" is refused with 3 vertices of its own, although the
    // merged mesh would have 6. One vertex is refused even with indices in range, and a mesh
    // outside the editor chunk is not found.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than a header", Bytes{0x4D, 0x4D, 5, 0, 0}},
        {"not a main chunk", wrong_id},
        {"main length one byte short", short_by_one},
        {"main length one byte long", long_by_one},
        {"only main and an empty editor", file_3ds(editor({}))},
        {"no editor chunk", file_3ds(chunk(0x0002, u32(3)) + mesh_object("m", v, f))},
        {"editor without objects", file_3ds(editor(chunk(0xAFFF, Bytes{0, 0})))},
        {"one vertex", file_3ds(editor(mesh_object("m", numbered_vertices(1), {{0, 0, 0}})))},
        {"vertices but no face list", file_3ds(editor(named_object("m", chunk(0x4100, vertex_list(v)))))},
        {"face list of zero faces", file_3ds(editor(mesh_object("m", v, {})))},
        {"index equal to the vertex count", file_3ds(editor(mesh_object("m", v, {{0, 1, 3}})))},
        {"index into an earlier object", file_3ds(editor(mesh_object("m", v, f) + mesh_object("n", v, {{0, 1, 4}})))},
        {"totals over 65535", file_3ds(editor(mesh_object("m", big, f) + mesh_object("n", big, f)))},
        {"skipped chunk shorter than a header", file_3ds(chunk(0x0002, {}, 5) + editor(mesh_object("m", v, f)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker counts that none of these images holds, so a write to Mesh before the refusal
        // shows up.
        Mesh = {7, 9};
        EXPECT_FALSE(count_3ds_objects(c.image.data(), c.image.size()));
        EXPECT_EQ(Mesh.vertex_count, 7);  // a rejected file leaves the counts alone
        EXPECT_EQ(Mesh.face_count, 9);
    }
}

// A broken chain ends the walk; complete objects read before it stay.
TEST_F(Reader3ds, BrokenChainKeepsCompleteObjects) {
    const auto v = numbered_vertices(3);
    const std::vector<Face> f = {{0, 1, 2}};
    const Bytes first = mesh_object("m", v, f);
    // 200 vertices claimed by an unbounded object with only 3 stored.
    const Bytes overlong_vertices = named_object("n", chunk(0x4100, vertex_list(v) + face_list(f)), 0);
    Bytes overlong = overlong_vertices;
    // Offset 20: object header 6, name "n" with its zero byte 2, mesh header 6, vertex list header
    // 6. The high byte is already 0, so the count reads 200 and asks for 2400 bytes of records.
    overlong[6 + 2 + 6 + 6] = 200;  // the vertex list's count
    struct Case {
        const char* name;
        Bytes objects;
        int vertices;
        int faces;
    };
    // The load still succeeds with the 3 vertices and 1 face of "m". The faceless mesh adds its 4
    // vertices, giving 7, but no face. A zero length cannot move the walk forward, so the good
    // object behind that chunk is not reached.
    const Case cases[] = {
        {"vertex records past the end", first + overlong, 3, 1},
        {"mesh with vertices and no faces keeps its vertices",
         first + named_object("n", chunk(0x4100, vertex_list(numbered_vertices(4))), 0), 7, 1},
        {"zero-length chunk behind the first object", first + chunk(0x1234, {}, 0) + mesh_object("n", v, f), 3, 1},
        {"object name without its zero byte", first + u16(0x4000) + u32(0) + Bytes{'a', 'b'}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_mesh();
        ASSERT_TRUE(read_3ds(file_3ds(editor(c.objects))));
        EXPECT_EQ(Mesh.vertex_count, c.vertices);
        EXPECT_EQ(Mesh.face_count, c.faces);
        EXPECT_EQ(mesh_faces()[0], (F3{0, 1, 2}));
    }
}

// Every prefix of a file (with its main length patched to fit) is walked
// within its bytes; whatever is accepted refers only to existing vertices.
// The exact-size buffers let the address sanitizer see any overrun.
TEST_F(Reader3ds, EveryTruncationStaysInBounds) {
    const auto v = numbered_vertices(5);
    const auto f = fan_faces(5);
    const Bytes full =
        file_3ds(chunk(0x0002, u32(3)) + editor(chunk(0xAFFF, Bytes{1, 2, 3, 4}) + mesh_object("a", v, f) +
                                                named_object("l", chunk(0x4600, f32(1))) + mesh_object("b", v, f)));
    int accepted = 0;
    for (size_t size = 0; size <= full.size(); ++size) {
        Bytes image(full.begin(), full.begin() + size);
        // Below 6 bytes there is no complete length field to patch. From there on the length must
        // match the prefix, or the main length check would refuse the cut before the inner walk is
        // tested. Two bytes are enough because the file is far shorter than 65536.
        if (size >= 6) {
            image[2] = uint8_t(size);
            image[3] = uint8_t(size >> 8);
        }
        reset_mesh();
        if (!read_3ds(image)) continue;
        ++accepted;
        for (const F3& t : mesh_faces()) {
            for (uint16_t index : t) ASSERT_LT(index, Mesh.vertex_count) << "prefix " << size;
        }
    }
    // Without this the test would pass even if all prefixes were refused and no index was looked
    // at.
    EXPECT_GT(accepted, 0);
}

// Gives each test an empty directory named after the test, so tests of this fixture do not see
// each other's files.
class Writer3dsFile : public MeshFixture {
  protected:
    void SetUp() override {
        MeshFixture::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("tessaline_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        MeshFixture::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(Writer3dsFile, ReplacesAnOldFileAndReadsBack) {
    const std::string path = (dir / "object.3ds").string();
    { std::ofstream(path) << "old contents"; }
    set_mesh(WRITER_VERTICES, WRITER_FACES);
    EXPECT_TRUE(write_3ds_file(path.c_str()));
    Bytes expected;
    build_3ds_image(expected);
    const Bytes written = read_bytes(path);
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    reset_mesh();
    ASSERT_TRUE(read_3ds(written));
    EXPECT_EQ(mesh_faces(), as_f3(WRITER_FACES));
}

TEST_F(Writer3dsFile, FailedWriteChangesNothing) {
    set_mesh(WRITER_VERTICES, WRITER_FACES);
    // The target is a directory: the finished temporary file cannot replace it.
    const std::filesystem::path target = dir / "object.3ds";
    std::filesystem::create_directory(target);
    // Emptied first, so that a text found afterwards comes from this call.
    FileWriteReason[0] = '\0';
    EXPECT_FALSE(write_3ds_file(target.string().c_str()));
    EXPECT_GT(std::strlen(FileWriteReason), 0u);  // "Is a directory" here
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".partial"));
    // A missing directory: nothing is created.
    const std::filesystem::path missing = dir / "missing" / "object.3ds";
    EXPECT_FALSE(write_3ds_file(missing.string().c_str()));
    EXPECT_STREQ(FileWriteReason, std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(Mesh.vertex_count, 4);  // the Mesh is unaffected
}

}  // namespace
}  // namespace format_test
