#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "editing/mesh_editor.h"
#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "formats/png_image.h"
#include "shell/object_file.h"
#include "shell/status_line.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F2 = 0x71, KEY_F3 = 0x72, KEY_F8 = 0x77, KEY_F9 = 0x78;

struct MeshCopy {
    uint16_t vertices, faces;
    std::vector<Vec3> positions;
    std::vector<Face> indices;
};

MeshCopy copy_mesh() {
    return {Mesh.vertex_count, Mesh.face_count, std::vector<Vec3>(VertexPosition, VertexPosition + Mesh.vertex_count),
            std::vector<Face>(FaceIndices, FaceIndices + Mesh.face_count)};
}

bool same_mesh(const MeshCopy& a, const MeshCopy& b) {
    return a.vertices == b.vertices && a.faces == b.faces &&
           std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vec3)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(Face)) == 0;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    return bytes;
}

// "Cannot write NAME in DIR: REASON." with some reason.
bool is_write_failure(const std::string& text, const char* name, const std::string& dir) {
    const std::string start = std::string("Cannot write ") + name + " in " + dir + ": ";
    return text.size() > start.size() + 1 && text.compare(0, start.size(), start) == 0 && text.back() == '.';
}

// Runs the test body in an empty temporary directory, then returns.
class WorkingDirectory {
  public:
    WorkingDirectory() : old_(std::filesystem::current_path()) {
        dir_ = make_scratch_directory("tessaline-shell-");
        std::filesystem::current_path(dir_);
    }
    ~WorkingDirectory() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path old_, dir_;
};

}  // namespace

TEST_F(ShellTest, DrawModelClickWrapsToNodesAndBlacksOutTheTitleStrip) {
    start();
    click_item(ITEM_DRAW_MODEL);
    EXPECT_EQ(panel_value(ITEM_DRAW_MODEL), 0);
    EXPECT_EQ(PendingCommand, 0);  // executed at the end of the message
    ASSERT_EQ(Headless.filled.size(), 1u);
    EXPECT_EQ(Headless.filled[0].left, 0);
    EXPECT_EQ(Headless.filled[0].top, 0);
    EXPECT_EQ(Headless.filled[0].right, RenderWidth);
    EXPECT_EQ(Headless.filled[0].bottom, 30);
}

TEST_F(ShellTest, ZoomKeysScaleTheViewEachTimeTheyArrive) {
    start();
    float expected = ViewScale;
    // F3 held down: the auto-repeated presses act one by one; keypad plus too.
    for (uint16_t key : {KEY_F3, KEY_F3, KEY_F3, uint16_t(0x6B)}) {
        send(key_event(key));
        expected = expected * 1.2f;
        EXPECT_EQ(ViewScale, expected);
    }
    for (uint16_t key : {uint16_t(0x73), uint16_t(0x6D)}) {  // F4, keypad minus
        send(key_event(key));
        expected = expected * 0.8f;
        EXPECT_EQ(ViewScale, expected);
    }
}

TEST_F(ShellTest, CrossedPressAndReleaseZoomOnlyOnTheSecondTry) {
    start();
    const float scale = ViewScale;
    send(mouse_event(EventKind::left_down, int16_t(item_x(ITEM_ZOOM_IN)), int16_t(item_y(ITEM_ZOOM_IN))));
    send(mouse_event(EventKind::left_up, int16_t(item_x(ITEM_ZOOM_OUT)), int16_t(item_y(ITEM_ZOOM_OUT))));
    EXPECT_EQ(ViewScale, scale);
    send(mouse_event(EventKind::left_down, int16_t(item_x(ITEM_ZOOM_OUT)), int16_t(item_y(ITEM_ZOOM_OUT))));
    send(mouse_event(EventKind::left_up, int16_t(item_x(ITEM_ZOOM_IN)), int16_t(item_y(ITEM_ZOOM_IN))));
    EXPECT_EQ(ViewScale, scale * 1.2f);
}

// Escape and closing the window end the program whatever it is doing.
TEST_F(ShellTest, EscapeAndCloseEndTheProgramFromAnyState) {
    const int16_t panel_x = 240 + 10, zoom_y = 50;
    const std::vector<std::vector<ScriptedEvent>> states = {
        {},
        {{0, mouse_event(EventKind::left_down, panel_x, zoom_y)}},  // a button held down
        {{0, mouse_event(EventKind::right_down, 20, 40)}, {0, mouse_event(EventKind::mouse_move, 30, 60)}},
        {{0, key_event(0x56)}},                                                    // "edit mesh." at "vert"
        {{0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}, {0, key_event(KEY_F2)}},  // "cur object" at "r.s."
        {{0, mouse_event(EventKind::left_down, 20, 40)}, {0, mouse_event(EventKind::mouse_move, 25, 45)}},
    };
    for (const PlatformEvent& end : {key_event(KEY_ESCAPE), PlatformEvent{EventKind::window_destroyed, 0, 0, 0, 0, nullptr}}) {
        for (size_t s = 0; s < states.size(); ++s) {
            SetUp();
            std::vector<ScriptedEvent> script = states[s];
            script.push_back({0, end});
            headless_script(script);
            EXPECT_EQ(run_tessaline(), 0) << "state " << s;
            EXPECT_FALSE(Headless.window_open) << "state " << s;
        }
    }
}

TEST_F(ShellTest, SegmentCommandLeavesTheSegmentOfNonProceduralObjects) {
    start();
    for (int object = OBJECT_FILE; object <= OBJECT_TETRAHEDRON; ++object) {
        ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), object);
        const uint8_t value = panel_value(ITEM_CURRENT_SEGMENT);
        send(key_event(KEY_F9));
        EXPECT_EQ(CurrentSegment, 0) << object;
        EXPECT_EQ(panel_value(ITEM_CURRENT_SEGMENT), (value + 1) % 2) << object;
        send(key_event(KEY_F2));
    }
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_REVOLUTION);
    send(key_event(KEY_F9));
    EXPECT_EQ(CurrentSegment, 1);
}

TEST_F(ShellTest, ObjectCommandBuildsTheBuiltInsAndReparsesTheFile) {
    WorkingDirectory dir;
    start();
    const MeshCopy at_start = copy_mesh();
    render_frame();
    // A save and a raw texture load in between must not disturb the file image.
    send(key_event(KEY_F8));
    {
        std::FILE* raw = std::fopen("texture.raw", "wb");
        ASSERT_NE(raw, nullptr);
        const std::vector<uint8_t> texels(RAW_TEXTURE_BYTES, 0x80);
        ASSERT_EQ(std::fwrite(texels.data(), 1, texels.size(), raw), texels.size());
        std::fclose(raw);
    }
    headless_dialog_answers({(dir.path() / "texture.raw").string()});
    send(key_event(KEY_X));
    ASSERT_EQ(TextureMap[0], 0x00808080u);  // the texture was loaded
    send(key_event(KEY_F2));
    EXPECT_EQ(Mesh.vertex_count, 76);  // "hrt"
    EXPECT_EQ(Mesh.face_count, 109);
    send(key_event(KEY_F2));
    EXPECT_EQ(Mesh.vertex_count, 4);  // "tetr"
    EXPECT_EQ(Mesh.face_count, 4);
    for (int i = 0; i < 4; ++i) send(key_event(KEY_F2));  // r.s., pipe, r.sp, back to "file"
    ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    EXPECT_TRUE(same_mesh(copy_mesh(), at_start));
}

TEST_F(ShellTest, SaveWritesBothFilesThatReadBackWithTheSameCounts) {
    WorkingDirectory dir;
    start();
    render_frame();  // the ASC writer takes the last frame's positions
    send(key_event(KEY_F8));
    const std::vector<uint8_t> three_ds = read_bytes("object.3ds");
    const std::vector<uint8_t> asc = read_bytes("object.asc");
    const MeshCounts saved = Mesh;
    Mesh = {0, 0};
    ASSERT_TRUE(count_3ds_objects(three_ds.data(), three_ds.size()));
    EXPECT_EQ(Mesh.vertex_count, saved.vertex_count);
    EXPECT_EQ(Mesh.face_count, saved.face_count);
    Mesh = {0, 0};
    ASSERT_TRUE(count_asc_object(asc.data(), asc.size()));
    EXPECT_EQ(Mesh.vertex_count, saved.vertex_count);
    EXPECT_EQ(Mesh.face_count, saved.face_count);
    Mesh = saved;
    EXPECT_TRUE(Headless.message_boxes.empty());
    // Said on the status line.
    EXPECT_TRUE(StatusLine.showing);
    EXPECT_EQ(std::string(StatusLine.text),
              "saved object.asc and object.3ds in " + std::filesystem::current_path().string());
}

// Each file that cannot be written gets a box of its own in the file-error
// style; the program and the Mesh go on as they were.
TEST_F(ShellTest, FailedSaveSaysSoForEachFileAndLeavesTheProgramAndTheMeshAsTheyWere) {
    WorkingDirectory dir;
    // Folders where the files should go: nothing can be written there.
    std::filesystem::create_directory("object.asc");
    std::filesystem::create_directory("object.3ds");
    start();
    render_frame();
    const MeshCopy before = copy_mesh();
    send(key_event(KEY_F8));
    EXPECT_TRUE(std::filesystem::is_directory("object.asc"));
    EXPECT_TRUE(std::filesystem::is_directory("object.3ds"));
    EXPECT_TRUE(same_mesh(copy_mesh(), before));
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(Headless.message_boxes.size(), 2u);
    // The reason is the system's ("Is a directory" here, other words elsewhere).
    EXPECT_TRUE(is_write_failure(Headless.message_boxes[0], "object.asc", here)) << Headless.message_boxes[0];
    EXPECT_TRUE(is_write_failure(Headless.message_boxes[1], "object.3ds", here)) << Headless.message_boxes[1];
#ifdef __linux__
    EXPECT_EQ(Headless.message_boxes[0], "Cannot write object.asc in " + here + ": Is a directory.");
#endif
    EXPECT_EQ(Headless.message_box_styles[0], MessageStyle::file_error);
    EXPECT_EQ(Headless.message_box_styles[1], MessageStyle::file_error);
    EXPECT_FALSE(StatusLine.showing) << "nothing was saved";
    // Still running: the next key acts.
    send(key_event(KEY_F2));
    EXPECT_EQ(Mesh.vertex_count, 76);
}

// One file written, one not: a box for the one, the status line (printed in
// the next frame right of the name) for the other.
TEST_F(ShellTest, HalfASaveShowsABoxForOneFileAndTheStatusForTheOther) {
    WorkingDirectory dir;
    std::filesystem::create_directory("object.asc");
    headless_reset(1600, 900);
    headless_dialog_answers({GOOD_3DS});
    start();
    const std::string here = std::filesystem::current_path().string();
    headless_script({{1, key_event(KEY_F8)}, {1, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("object.3ds"));
    ASSERT_EQ(Headless.message_boxes.size(), 1u);
    EXPECT_TRUE(is_write_failure(Headless.message_boxes[0], "object.asc", here)) << Headless.message_boxes[0];
    const std::string status = "saved object.3ds in " + here;
    ASSERT_LE(int(status.size()), status_line_capacity());
    bool printed = false;
    for (const PrintedText& p : Headless.printed) {
        printed |= p.x == STATUS_LINE_X && p.y == STATUS_LINE_Y && p.text == status;
    }
    EXPECT_TRUE(printed);
}

TEST_F(ShellTest, RightDragScrollsFromTheLastPosition) {
    start();
    fill_texture_xor();
    const std::vector<uint32_t> before(TextureMap, TextureMap + MAP_SIZE * MAP_SIZE);
    send(mouse_event(EventKind::right_down, 100, 120));
    EXPECT_TRUE(ScrollActive);
    // 10 left and 10 down: the content follows the pointer.
    send(mouse_event(EventKind::mouse_move, 90, 130));
    EXPECT_EQ(ScrollLast.x, 90);
    EXPECT_EQ(ScrollLast.y, 130);
    EXPECT_EQ(TextureMap[10 * MAP_SIZE + 0], before[0 * MAP_SIZE + 10]);
    EXPECT_EQ(TextureMap[200 * MAP_SIZE + 300], before[190 * MAP_SIZE + 310]);
    send(mouse_event(EventKind::right_up, 90, 130));
    EXPECT_FALSE(ScrollActive);
    send(mouse_event(EventKind::mouse_move, 10, 10));
    EXPECT_EQ(ScrollLast.x, 90);
}

TEST_F(ShellTest, LeftPressOnAProceduralObjectStartsASegmentDragThatTheReleaseEnds) {
    // A screen tall enough that the profile editor (from y = 300) leaves the
    // panel free.
    headless_reset(1280, 800);
    headless_dialog_answers({GOOD_3DS});
    start();
    click_item(ITEM_DRAW_MODEL);
    EXPECT_FALSE(SegmentDrag);  // not while "cur object" is "file"
    PanelItems[ITEM_CURRENT_OBJECT].value = OBJECT_REVOLUTION;
    send(mouse_event(EventKind::left_down, int16_t(item_x(ITEM_DRAW_MODEL)), int16_t(item_y(ITEM_DRAW_MODEL))));
    EXPECT_TRUE(SegmentDrag);  // the panel counts as outside the profile editor
    send(mouse_event(EventKind::left_up, 5, 300));
    EXPECT_FALSE(SegmentDrag);
    EXPECT_FALSE(PointDrag);
}

// In edit mode a press in the view reaches the editor in view coordinates:
// window (0, 30) is view (0, 0); a move updates the drag, the release ends it.
TEST_F(ShellTest, EditPressDragAndReleaseGoThroughTheViewOffset) {
    start();
    PanelItems[ITEM_EDIT_MESH].value = 1;  // "vert"
    clear_pick_buffer();
    reinterpret_cast<uint16_t*>(PickBuffer)[0] = 3;  // vertex 2 under view pixel (0, 0)
    // One column right of the view: not the editor's (its row would wrap to view (0, 1)).
    reinterpret_cast<uint16_t*>(PickBuffer)[RenderWidth] = 5;
    send(mouse_event(EventKind::left_down, int16_t(RenderWidth), 30));
    EXPECT_FALSE(drag_in_progress());
    send(mouse_event(EventKind::left_up, int16_t(RenderWidth), 30));

    send(mouse_event(EventKind::left_down, 0, 30));
    EXPECT_EQ(DragVertex, 3);
    EXPECT_EQ(DragStart.x, 0);
    EXPECT_EQ(DragStart.y, 0);
    send(mouse_event(EventKind::mouse_move, 50, 20));  // above the view: not checked
    EXPECT_EQ(DragCurrent.x, 50);
    EXPECT_EQ(DragCurrent.y, -10);
    send(mouse_event(EventKind::left_up, 50, 20));
    EXPECT_FALSE(drag_in_progress());

    // With editing off the same press does nothing.
    PanelItems[ITEM_EDIT_MESH].value = 0;
    send(mouse_event(EventKind::left_down, 0, 30));
    EXPECT_FALSE(drag_in_progress());
}

// The panel image start-up leaves, and the same with the press highlight on
// "dr. model", compared pixel for pixel with stored images. Set
// TESSALINE_REGENERATE_GOLDEN=1 to rewrite them on purpose.
TEST_F(ShellTest, GoldenPanelAfterStartUpAndWithAPressHighlight) {
    const bool regenerate = std::getenv("TESSALINE_REGENERATE_GOLDEN") != nullptr;
    start();
    for (const char* file : {"panel_startup.png", "panel_pressed.png"}) {
        if (std::string(file) == "panel_pressed.png") {
            send(mouse_event(EventKind::left_down, int16_t(item_x(ITEM_DRAW_MODEL)), int16_t(item_y(ITEM_DRAW_MODEL))));
        }
        const std::string path = std::string(TESSALINE_TESTDATA_DIR) + "/golden/" + file;
        if (regenerate) {
            ASSERT_TRUE(write_png_image(path, ControlPanel, PANEL_WIDTH, PANEL_HEIGHT, true)) << path;
            continue;
        }
        std::vector<uint32_t> golden;
        int w = 0, h = 0;
        ASSERT_TRUE(read_png_image(path, golden, &w, &h)) << path;
        ASSERT_EQ(w, PANEL_WIDTH);
        ASSERT_EQ(h, PANEL_HEIGHT);
        size_t differing = 0;
        for (size_t i = 0; i < golden.size(); ++i) differing += golden[i] != ControlPanel[i];
        EXPECT_EQ(differing, 0u) << file;
    }
}

// "do triang." after a hundred presses of zoom out refines jeep1.3ds exactly
// as at the start-up zoom, in the same pose (the rotation stopped at the
// first message): there the last frame's screen positions, all within a
// fraction of a pixel of the centre, had merged most of its vertices.
TEST_F(ShellTest, SubdivisionAtATinyZoomRefinesAsAtTheStartUpZoom) {
    const auto subdivided = [this](int zoom_out_presses) {
        SetUp();
        headless_reset(1280, 1024);
        headless_dialog_answers({test_object("3ds/jeep1.3ds")});
        start();
        std::vector<ScriptedEvent> script = {{0, key_event(0x7A)}};  // F11: "stop"
        for (int i = 0; i < zoom_out_presses; ++i) script.push_back({0, key_event(0x73)});  // F4
        script.push_back({0, key_event(0x54)});  // T: "do triang."
        script.push_back({1, key_event(KEY_ESCAPE)});
        headless_script(script);
        EXPECT_EQ(frame_loop(), 0);
        std::vector<Vec3> positions(VertexPosition, VertexPosition + Mesh.vertex_count);
        std::vector<Face> faces(FaceIndices, FaceIndices + Mesh.face_count);
        shut_down(0);
        return std::make_pair(positions, faces);
    };
    const auto at_start = subdivided(0);
    const auto tiny = subdivided(100);
    ASSERT_GT(at_start.second.size(), 2032u) << "refined";
    EXPECT_EQ(tiny.second.size(), at_start.second.size());
    ASSERT_EQ(tiny.first.size(), at_start.first.size());
    EXPECT_EQ(std::memcmp(tiny.first.data(), at_start.first.data(), at_start.first.size() * sizeof(Vec3)), 0);
    const auto distinct = [](std::vector<Vec3> p) {
        std::sort(p.begin(), p.end(), [](const Vec3& a, const Vec3& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
        return std::unique(p.begin(), p.end(), [](const Vec3& a, const Vec3& b) {
                   return a.x == b.x && a.y == b.y && a.z == b.z;
               }) - p.begin();
    };
    EXPECT_EQ(distinct(tiny.first), distinct(at_start.first));
}
