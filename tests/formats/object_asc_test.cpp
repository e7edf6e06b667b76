/*
 * Checks the ASC text reader and writer, from single numbers up to whole files. The number tests
 * call the parse and format functions directly. Reader tests build texts by hand or with asc_text
 * and run count_asc_object, which checks the text and sets the counts, or read_asc, which fills
 * the shared mesh. Writer tests fill that mesh with set_mesh, compare the result of
 * build_asc_text, and read it back. The writer keeps at most six decimals, so the round trip is
 * compared with the written decimals and not with the first floats.
 */
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "format_test_support.h"
#include "formats/file_write.h"

namespace format_test {
namespace {

using ReaderAsc = MeshFixture;
using WriterAsc = MeshFixture;

float coordinate(const std::string& text) {
    const Bytes b = text_bytes(text);
    return parse_decimal_coordinate(b.data(), b.size(), 0);
}

TEST(AscNumbers, Coordinates) {
    struct Case {
        const char* text;
        float value;
    };
    // At most seven digits of a fraction are read: "0.123456789" stops behind the 7, while all
    // nine digits of "-229.382202" count because only six follow the point. 16777217 is 2^24 + 1,
    // halfway between two floats, and goes to the even one.
    const Case cases[] = {
        {"-1.5", -1.5f},
        {".25", 0.25f},
        {"2", 2.0f},
        {"0.123456789", static_cast<float>(0.1234567L)},  // the eighth digit ends the number
        {"12.50000009", 12.5f},
        {"1.5e3", 1.5f},  // no exponent
        {"-.5", -0.5f},
        {"3.", 3.0f},  // ends at the end of the text
        {"7,5", 7.0f},
        {"-229.382202", static_cast<float>(-229.382202L)},
        {"16777217", 16777216.0f},  // rounded once to single precision
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coordinate(c.text), c.value) << c.text;
    }
    // Kept apart from the table because -0.0 == 0.0, so EXPECT_EQ alone cannot see the sign.
    const float lone_minus = coordinate("-");
    EXPECT_EQ(lone_minus, 0.0f);
    EXPECT_TRUE(std::signbit(lone_minus));
    EXPECT_TRUE(std::signbit(coordinate("-0")));
}

TEST(AscNumbers, Counts) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Reading stops at the first character that is not a digit. A text without digits gives 0, so
    // a caller cannot tell it from a real 0 by the value.
    const Case cases[] = {
        {"0", 0},
        {"7:", 7},
        {"65535", 65535},
        {"0012", 12},
        {"x", 0},
        {"4294967295", 4294967295u},
        {"99999999999", UINT32_MAX},  // saturates instead of wrapping to a small index
    };
    for (const Case& c : cases) {
        const Bytes b = text_bytes(c.text);
        EXPECT_EQ(parse_decimal_count(b.data(), b.size(), 0), c.value) << c.text;
    }
}

// The shape the writer produces, with n vertices in a fan of n - 2 faces.
std::string asc_text(int vertices, int faces_written, int vertices_written, int faces_claimed) {
    // The header takes vertices and faces_claimed while the lists take the two written counts, so
    // a test can make them disagree.
    std::string t = "Named object: \"t\"\r\nTri-mesh, Vertices: " + std::to_string(vertices) +
                    "     Faces: " + std::to_string(faces_claimed) + "\r\nVertex list:\r\n";
    for (int i = 0; i < vertices_written; ++i) {
        t += "Vertex " + std::to_string(i) + ":  X: " + std::to_string(i) + ".5     Y: -" + std::to_string(i) +
             "     Z: 0\r\n";
    }
    t += "Face list:\r\n";
    for (int j = 0; j < faces_written; ++j) {
        // Face j is {0, j + 1, j + 2}, so the highest index is faces_written + 1 and n vertices
        // allow n - 2 faces.
        t += "Face " + std::to_string(j) + ":    A:0 B:" + std::to_string(j + 1) + " C:" + std::to_string(j + 2) +
             " AB:1 BC:1 CA:0\r\n";
    }
    return t;
}

TEST_F(ReaderAsc, CountPass) {
    const std::string faces_7 =
        "Tri-mesh, Vertices: 3 Faces: 1\r\nVertex list:\r\n"
        "Vertex 0: X: 0 Y: 0 Z: 0\r\nVertex 1: X: 1 Y: 0 Z: 0\r\nVertex 2: X: 0 Y: 1 Z: 0\r\n"
        "Face list:\r\nFace 0: A:0 B:1 C:";
    std::string lower_case = asc_text(3, 1, 3, 1);
    lower_case.replace(lower_case.find("Vertices"), 8, "vertices");
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        int vertices;
        int faces;
    };
    // Keywords are matched by case, and the numbers behind them may follow after line breaks and
    // other text. Header and lists must agree: 5 vertices with 4 entries is refused. asc_text(3,
    // 2, 3, 2) has {0, 2, 3} as its second face, whose 3 equals the vertex count. C:65536 must not
    // be cut to 16 bits, where it would become the valid index 0.
    const Case cases[] = {
        {"as written", asc_text(5, 3, 5, 3), true, 5, 3},
        {"counts on separate lines with text between",
         "Vertices\r\n(list of) = 3\r\nFaces come next\r\n 1\r\nVert\r\nVert X 1 Y 2 Z 3 Vert X 1 Y 2 Z 3 "
         "Vert X 1 Y 2 Z 3\r\nFace\r\nFace 0 0 x 1 x 2",
         true, 3, 1},
        {"lower-case keyword", lower_case, false, 0, 0},
        {"empty file", "", false, 0, 0},
        {"no Vertices", "invalid 3ds file\n", false, 0, 0},
        {"vertex count at the very end", "Vertices: 3", false, 0, 0},
        {"face count missing", "Vertices: 3 Faces:", false, 0, 0},
        {"no face", asc_text(3, 0, 3, 0), false, 0, 0},
        {"one vertex", asc_text(1, 1, 1, 1), false, 0, 0},
        {"vertex count over 65535", asc_text(65536, 1, 3, 1), false, 0, 0},
        {"vertex entries missing", asc_text(5, 3, 4, 3), false, 0, 0},
        {"face entries missing", asc_text(5, 2, 5, 3), false, 0, 0},
        {"last index cut off", faces_7, false, 0, 0},
        {"index equal to the vertex count", asc_text(3, 2, 3, 2), false, 0, 0},
        {"index over 65535", asc_text(3, 0, 3, 1) + "Face 0:    A:0 B:1 C:65536 AB:1 BC:1 CA:0\r\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh = {7, 9};
        const Bytes b = text_bytes(c.text);
        ASSERT_EQ(count_asc_object(b.data(), b.size()), c.accepted);
        EXPECT_EQ(Mesh.vertex_count, c.accepted ? c.vertices : 7);
        EXPECT_EQ(Mesh.face_count, c.accepted ? c.faces : 9);
    }
}

TEST_F(ReaderAsc, EntryGrammar) {
    struct Case {
        const char* name;
        std::string vertex_lines;  // after "Vertex list:"
        std::string face_lines;    // after "Face list:"
        P3 first_vertex;
        F3 first_face;
    };
    const std::string plain_vertices =
        "Vertex 0: X: 0 Y: 0 Z: 0\r\nVertex 1: X: 1 Y: 0 Z: 0\r\n"
        "Vertex 2: X: 0 Y: 1 Z: 0\r\nVertex 3: X: 0 Y: 0 Z: 1\r\nVertex 4: X: 1 Y: 1 Z: 1\r\n";
    // The same vertices without the first, for cases that bring their own first line.
    const std::string rest =
        "Vertex 1: X: 1 Y: 0 Z: 0\r\nVertex 2: X: 0 Y: 1 Z: 0\r\n"
        "Vertex 3: X: 0 Y: 0 Z: 1\r\nVertex 4: X: 1 Y: 1 Z: 1\r\n";
    // Entries are taken in the order of the text, so "Vertex 9" in front is still vertex 0. In
    // "0,1,2,3,4" the reader passes the comma and the character behind it after an index, which
    // gives 0, 2 and 4; the longer separators the writer uses lose nothing by this. Page numbers
    // between entries do not count as data.
    const Case cases[] = {
        {"minus, no integer digit, no point",
         "Vertex 9:  X: -1.5     Y: .25     Z: 2\r\n" + rest,
         "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:0\r\n",
         {-1.5f, 0.25f, 2.0f},
         {0, 1, 2}},
        {"exponent is not read",
         "Vertex 0:  X: 1.5e3  Y: -2e1  Z: 4\r\n" + rest,
         "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:0\r\n",
         {1.5f, -2.0f, 4.0f},
         {0, 1, 2}},
        {"face number and edge flags are not indices",
         plain_vertices,
         "Face 7:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n",
         {0, 0, 0},
         {0, 1, 2}},
        {"the digit behind a one-character separator is passed over",
         plain_vertices,
         "Face 0: 0,1,2,3,4\r\n",
         {0, 0, 0},
         {0, 2, 4}},
        {"page break inside the lists",
         "Vertex 0:  X: 3 Y: 4 Z: 5\r\n\r\n\r\n                 Page 2\r\n\r\n" + rest,
         "Face 0:    A:4 B:1 C:2\r\n\r\n   Page 3\r\n\r\nMaterial:\"r0g0b255a255\"\r\n",
         {3, 4, 5},
         {4, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_mesh();
        const std::string text =
            "Tri-mesh, Vertices: 5     Faces: 1\r\nVertex list:\r\n" + c.vertex_lines + "Face list:\r\n" + c.face_lines;
        ASSERT_TRUE(read_asc(text_bytes(text)));
        EXPECT_EQ(mesh_positions()[0], c.first_vertex);
        EXPECT_EQ(mesh_faces()[0], c.first_face);
        // The last vertex is the same in all cases, so it shows that no entry was lost or taken
        // twice on the way.
        EXPECT_EQ(mesh_positions()[4], (P3{1, 1, 1}));
    }
}

// Every prefix of a text is scanned within its bytes: a cut-off text is
// rejected, never loaded with missing entries.
TEST_F(ReaderAsc, EveryTruncationIsRejected) {
    const std::string full = asc_text(4, 2, 4, 2);
    // Once this digit is in the prefix the last face is complete, so prefixes longer than
    // last_digit are accepted although the edge flags behind it are cut off.
    const size_t last_digit = full.rfind('3');  // the last face's c
    for (size_t size = 0; size < full.size(); ++size) {
        const Bytes b(full.begin(), full.begin() + size);
        EXPECT_EQ(count_asc_object(b.data(), b.size()), size > last_digit) << "prefix " << size;
    }
}

// before is the text already in the string and written is the whole string afterwards, because the
// formatter may change the end of what it finds.
struct CoordinateCase {
    const char* before;
    float value;
    const char* written;
};

TEST(AscWriterNumbers, Coordinates) {
    // A minus replaces a space at the end, or is appended if there is none. Decimals stop when the
    // rest is zero, so 12.75 gets two, but 0.1f is not exactly 0.1 and runs to all six. Magnitudes
    // are held to 2147483647, infinity included, and NaN of either sign becomes 0.0 without a
    // minus.
    const CoordinateCase cases[] = {
        {":  X:  ", 12.5f, ":  X:  12.5"},
        {":  X:  ", -12.5f, ":  X: -12.5"},  // the minus over the last space
        {" Z:  ", -0.0f, " Z: -0.0"},
        {" ", 0.5f, " 0.5"},
        {" ", 12.75f, " 12.75"},
        {" ", 0.1f, " 0.100000"},
        {" ", 3.0f, " 3.0"},
        {" ", 100.0f, " 100.0"},
        {"  ", -2.25f, " -2.25"},
        {" ", 1.2345678f, " 1.234567"},  // truncated, not rounded
        {" ", 0.99999994f, " 0.999999"},
        {" ", 1e-7f, " 0.000000"},
        {" ", 2147483520.0f, " 2147483520.0"},
        {" ", 3e9f, " 2147483647.0"},
        {" ", -INFINITY, "-2147483647.0"},
        {" ", NAN, " 0.0"},
        {" ", -NAN, " 0.0"},
        {"", -1.5f, "-1.5"},
    };
    for (const CoordinateCase& c : cases) {
        std::string text = c.before;
        format_decimal_coordinate(text, c.value);
        EXPECT_EQ(text, c.written) << c.value;
    }
}

TEST(AscWriterNumbers, Integers) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {65535, "65535"}, {4294967295u, "4294967295"}};
    for (const auto& [value, written] : cases) {
        // The leading "n" shows that digits are appended and the text in front stays.
        std::string text = "n";
        format_decimal_integer(text, value);
        EXPECT_EQ(text, std::string("n") + written);
    }
}

TEST_F(WriterAsc, WholeText) {
    set_mesh({{100.0f, -3.5f, 0.0f}, {1.25f, 2.0f, -0.0f}, {0.5f, 0.25f, 0.125f}}, {{0, 1, 2}, {2, 1, 0}});
    std::string text;
    build_asc_text(text);
    const std::string material = "Material:\"r0g0b255a255\"\r\n";
    EXPECT_EQ(text,
              "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
              "Named Object: \"Object01\"\r\n"
              "Tri-mesh, Vertices:  3 Faces:  2 \r\n"
              "Vertex list: \r\n"
              "Vertex  0:  X:  100.0 Y: -3.5 Z:  0.0\r\n"
              "Vertex  1:  X:  1.25 Y:  2.0 Z: -0.0\r\n"
              "Vertex  2:  X:  0.5 Y:  0.25 Z:  0.125\r\n"
              "Face list: \r\n"
              "Face 0:    A: 0  B:  1 C: 2  AB:1 BC:1 CA:1  \r\n" +
                  material + "Face 1:    A: 2  B:  1 C: 0  AB:1 BC:1 CA:1  \r\n" + material);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST_F(WriterAsc, HeaderAndMaterialLines) {
    const auto v = numbered_vertices(4);
    set_mesh(v, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
    std::string text;
    build_asc_text(text);
    EXPECT_NE(text.find("\r\nTri-mesh, Vertices:  4 Faces:  4 \r\nVertex list: \r\n"), std::string::npos);
    size_t faces = 0, materials = 0;
    // Skips the 13 characters of the heading, which itself starts with "Face " and would be
    // counted as a face line.
    const size_t face_lines = text.find("Face list: \r\n") + 13;
    for (size_t at = text.find("Face ", face_lines); at != std::string::npos; at = text.find("Face ", at + 1)) {
        ++faces;
        // Just past the line break, where the material line of 25 characters, its own break
        // included, must start.
        const size_t line_end = text.find("\r\n", at) + 2;
        EXPECT_EQ(text.compare(line_end, 25, "Material:\"r0g0b255a255\"\r\n"), 0) << "face line " << faces;
    }
    for (size_t at = text.find("Material:"); at != std::string::npos; at = text.find("Material:", at + 1)) ++materials;
    EXPECT_EQ(faces, 4u);
    EXPECT_EQ(materials, 4u);
}

// The reader gives back the counts, the faces and the written decimals.
TEST_F(WriterAsc, RoundTrip) {
    const std::vector<Vec3> positions = {
        {640.5f, -3.25f, 0.1f}, {-0.0f, 1.2345678f, 99999.125f}, {7, 8, -9}, {0, 0, 0}};
    const std::vector<Face> faces = {{0, 1, 2}, {3, 2, 1}, {1, 3, 0}};
    set_mesh(positions, faces);
    std::string text;
    build_asc_text(text);
    reset_mesh();
    ASSERT_TRUE(read_asc(text_bytes(text)));
    EXPECT_EQ(mesh_faces(), as_f3(faces));
    // 0.1f is written as 0.100000 and 1.2345678f is cut to 1.234567, so these are the values the
    // reader sees. The other numbers have short exact decimals and come back unchanged.
    const std::vector<P3> expected = {{640.5f, -3.25f, static_cast<float>(0.1L)},
                                      {-0.0f, static_cast<float>(1.234567L), 99999.125f},
                                      {7, 8, -9},
                                      {0, 0, 0}};
    EXPECT_EQ(mesh_positions(), expected);
    EXPECT_TRUE(std::signbit(VertexPosition[1].x));
}

TEST_F(WriterAsc, FileReplacesOldAndFailuresChangeNothing) {
    // The fixture here is plain MeshFixture without a directory member, so the test makes its own
    // and removes it at the end.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tessaline_asc_writer";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "object.asc").string();
    { std::ofstream(path) << "old contents that are longer than nothing"; }
    set_mesh(numbered_vertices(3), {{0, 1, 2}});
    EXPECT_TRUE(write_asc_file(path.c_str()));
    std::string expected;
    build_asc_text(expected);
    EXPECT_EQ(read_bytes(path), text_bytes(expected));
    // Without a frame's positions there is nothing to write; the old file stays.
    { std::ofstream(path) << "kept"; }
    // The pointer is put back right after the call, because the missing-directory write below must
    // fail for its path and not for absent positions.
    Vec3* frame = TransformedPosition;
    TransformedPosition = nullptr;
    EXPECT_FALSE(write_asc_file(path.c_str()));
    TransformedPosition = frame;
    EXPECT_EQ(read_bytes(path), text_bytes("kept"));
    EXPECT_FALSE(write_asc_file((dir / "missing" / "object.asc").string().c_str()));
    EXPECT_STREQ(FileWriteReason, std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace format_test
