#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "shell/object_file.h"
#include "shell_fixture.h"

namespace {

std::string sample_object(const char* name) {
    return std::string(TESSALINE_SOURCE_DIR) + "/assets/objects/" + name;
}

}  // namespace

TEST_F(ShellTest, RunsFramesUntilScriptedEscape) {
    headless_script({{5, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);

    EXPECT_EQ(Headless.caption, "Tessaline SSE3");
    EXPECT_EQ(Headless.window_width, 640);
    EXPECT_EQ(Headless.window_height, 390);
    EXPECT_FALSE(Headless.window_open);
    // Five idle polls, one frame that takes the Escape, one that takes the quit.
    const int frames = 7;
    EXPECT_EQ(Headless.polls, frames);
    EXPECT_EQ(frames_shown(0, 30), frames);
    // Start-up shows the panel once when it draws it, then every frame does.
    EXPECT_EQ(frames_shown(240, 0), frames + 1);
    ASSERT_EQ(int(Headless.printed.size()), frames);
    for (const PrintedText& t : Headless.printed) {
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 10);
        EXPECT_EQ(t.text, std::string("Shadow + spot light") + std::string(17, ' '));
    }
    for (const ShownImage& s : Headless.shown) {
        if (s.y == 30) {
            EXPECT_EQ(s.width, 240);
            EXPECT_EQ(s.height, 260);
        } else {
            EXPECT_EQ(s.width, 400);
            EXPECT_EQ(s.height, 250);
        }
    }
    EXPECT_EQ(Headless.sleeps, frames);
    // "run" with "rotary" at "y": AngleY advanced once per frame.
    EXPECT_EQ(AngleY, frames);
    EXPECT_EQ(AngleX, 0);
    EXPECT_TRUE(Headless.message_boxes.empty());
}

TEST_F(ShellTest, StartUpBuildsRandomBumpsThenTheStripes) {
    // The bumps come from "rand", not from the stripes filled after them:
    // a stripe-brightness field would be constant down every column.
    fill_texture_white();
    std::fill_n(BumpMap, MAP_SIZE * MAP_SIZE, 0);
    ASSERT_TRUE(start_up());
    EXPECT_EQ(TextureMap[15], 0xFFFFFFFFu);
    EXPECT_EQ(TextureMap[16], 0x00FF0000u);
    EXPECT_EQ(TextureMap[511 * MAP_SIZE + 511], 0x00FF0000u);
    int column_changes = 0;
    for (int r = 1; r < MAP_SIZE; ++r) {
        column_changes += BumpMap[r * MAP_SIZE + 100] != BumpMap[(r - 1) * MAP_SIZE + 100];
    }
    EXPECT_GT(column_changes, 100);
}

TEST_F(ShellTest, DialogOpensInTheSampleObjectsWithAllObjectsFirstThenTheThreeFilters) {
    headless_script({{0, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);
    ASSERT_EQ(Headless.dialogs.size(), 1u);
    const DialogRequest& d = Headless.dialogs[0];
    // Run from the build tree, the samples are the source tree's.
    EXPECT_EQ(std::filesystem::path(d.start_folder), std::filesystem::path(TESSALINE_SOURCE_DIR) / "assets/objects");
    EXPECT_TRUE(std::filesystem::is_directory(d.start_folder));
    // "all objects" first (preselected), then the three of the 3DS and ASC
    // readers, then one per family of imported formats.
    ASSERT_GE(d.filter_names.size(), 4u);
    ASSERT_EQ(d.filter_patterns.size(), d.filter_names.size());
    EXPECT_EQ(d.filter_names[0], "all objects");
    const std::vector<std::string> names = {"3ds objects (*.3ds)", "asc objects (*.asc)", "All files (*.*)"};
    const std::vector<std::string> patterns = {"*.3ds", "*.asc", "*.*"};
    EXPECT_EQ(std::vector<std::string>(d.filter_names.begin() + 1, d.filter_names.begin() + 4), names);
    EXPECT_EQ(std::vector<std::string>(d.filter_patterns.begin() + 1, d.filter_patterns.begin() + 4), patterns);
    const std::string all = ";" + d.filter_patterns[0] + ";";
    EXPECT_EQ(all.rfind(";*.3ds;*.asc;", 0), 0u) << all;
    EXPECT_EQ(all.find("*.raw"), std::string::npos);
#ifdef TESSALINE_IMPORT
    for (const char* pattern : {"*.obj", "*.ply", "*.stl", "*.off", "*.gltf", "*.glb", "*.fbx", "*.dae"}) {
        EXPECT_NE(all.find(std::string(";") + pattern + ";"), std::string::npos) << pattern;
        // Each in the filter of its family, named with its patterns.
        const auto family = std::find_if(d.filter_patterns.begin() + 4, d.filter_patterns.end(), [&](const std::string& p) {
            return (";" + p + ";").find(std::string(";") + pattern + ";") != std::string::npos;
        });
        ASSERT_NE(family, d.filter_patterns.end()) << pattern;
        EXPECT_NE(d.filter_names[size_t(family - d.filter_patterns.begin())].find(pattern), std::string::npos);
    }
#else
    EXPECT_EQ(d.filter_patterns[0], "*.3ds;*.asc");
    EXPECT_EQ(d.filter_names.size(), 4u);
#endif
    // The window is repainted once the dialog is gone.
    EXPECT_EQ(Headless.repaints, 1);
}

TEST_F(ShellTest, GoodObjectFilesOfEveryKindAreLoaded) {
    struct Case {
        std::string path;
        ObjectFileKind kind;
        uint16_t vertices, faces;
    };
    const Case cases[] = {
        {GOOD_3DS, ObjectFileKind::three_ds, 26, 48},
        {test_object("asc/TESTI.ASC"), ObjectFileKind::asc, 7, 7},  // the first tri-mesh object
        // The samples the dialog offers.
        {sample_object("heart.3ds"), ObjectFileKind::three_ds, 76, 109},
        {sample_object("tetrahedron.asc"), ObjectFileKind::asc, 4, 4},
        {sample_object("PXLSHIP.3DS"), ObjectFileKind::three_ds, 129, 230},
        {sample_object("fels.3ds"), ObjectFileKind::three_ds, 386, 768},
#ifdef TESSALINE_IMPORT
        {sample_object("torus.obj"), ObjectFileKind::imported, 512, 1024},
        {sample_object("icosphere.ply"), ObjectFileKind::imported, 162, 320},
        {sample_object("Cube.off"), ObjectFileKind::imported, 8, 12},
#endif
    };
    for (const Case& c : cases) {
        SetUp();
        headless_dialog_answers({c.path});
        ASSERT_TRUE(start_up()) << c.path;
        EXPECT_EQ(ObjectFile.kind, c.kind) << c.path;
        EXPECT_EQ(ObjectFile.size, std::filesystem::file_size(c.path)) << c.path;
        EXPECT_EQ(Mesh.vertex_count, c.vertices) << c.path;
        EXPECT_EQ(Mesh.face_count, c.faces) << c.path;
        EXPECT_TRUE(Headless.message_boxes.empty()) << c.path;
        headless_auto_quit_after(2);
        EXPECT_EQ(frame_loop(), 99) << c.path;  // the binding's own quit once the script is used up
        shut_down(0);
    }
}

// Cancel ends the program quietly with 0; a file that cannot be used shows
// the object-file message and ends with 1. Nothing is drawn in either case.
TEST_F(ShellTest, CancelledDialogAndBadFilesEndTheProgram) {
    const std::string empty_dir = ::testing::TempDir();
    // A main chunk that claims more bytes than the file has.
    const std::string truncated = empty_dir + "/truncated.3ds";
    FILE* f = std::fopen(truncated.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint8_t header[] = {0x4D, 0x4D, 0x10, 0x00, 0x00, 0x00};
    std::fwrite(header, 1, sizeof header, f);
    std::fclose(f);
    struct Case {
        std::string answer;  // empty = cancel
        int exit_code;
    };
    const Case cases[] = {
        {"", 0},
        {test_object("3ds/does-not-exist.3ds"), 1},  // cannot be opened
        {empty_dir, 1},                              // a folder: opens, but has nothing to read
        {test_object("3ds/empty.3ds"), 1},           // empty
        {test_object("3ds/wrong.3ds"), 1},           // read, but the count pass rejects it
        {truncated, 1},                              // a 3DS image the count pass rejects
    };
    for (const Case& c : cases) {
        SetUp();
        headless_dialog_answers({c.answer});
        EXPECT_EQ(run_tessaline(), c.exit_code) << c.answer;
        if (c.exit_code == 0) {
            EXPECT_TRUE(Headless.message_boxes.empty());
        } else {
            ASSERT_EQ(Headless.message_boxes.size(), 1u) << c.answer;
            EXPECT_EQ(Headless.message_boxes[0], "Not an 3d object file or read error.");
            EXPECT_EQ(Headless.message_box_styles[0], MessageStyle::file_error);
        }
        EXPECT_EQ(frames_shown(0, 30), 0) << c.answer;
        EXPECT_EQ(Headless.polls, 0) << c.answer;
        EXPECT_FALSE(Headless.window_open) << c.answer;
        EXPECT_EQ(ColorBuffer, nullptr) << c.answer;
    }
}

// A dialog that could not be shown is no cancel: the program ends with 1,
// and shows no box (the toolkit that shows boxes is what failed; the binding
// has said so on standard error).
TEST_F(ShellTest, ADialogThatCannotBeShownEndsWithOneWithoutABox) {
    headless_dialog_answers({HEADLESS_DIALOG_UNAVAILABLE});
    EXPECT_EQ(run_tessaline(), 1);
    EXPECT_EQ(Headless.dialogs.size(), 1u);
    EXPECT_TRUE(Headless.message_boxes.empty());
    EXPECT_EQ(frames_shown(0, 30), 0);
    EXPECT_EQ(Headless.polls, 0);
    EXPECT_FALSE(Headless.window_open);
    EXPECT_EQ(ColorBuffer, nullptr);
}

TEST_F(ShellTest, NoDisplayEndsWithOneWithoutAWindowOrBox) {
    headless_reset(0, 0);
    EXPECT_EQ(run_tessaline(), 1);
    EXPECT_TRUE(Headless.message_boxes.empty());
    EXPECT_TRUE(Headless.caption.empty());
    EXPECT_TRUE(Headless.dialogs.empty());
    EXPECT_EQ(Headless.allocations, 0);
}

TEST_F(ShellTest, WindowDestroyedEndsWithCodeZero) {
    headless_script({{0, PlatformEvent{EventKind::window_destroyed, 0, 0, 0, 0, nullptr}}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(Headless.polls, 2);
}

TEST_F(ShellTest, StoppedCountersStandStillAndWrapAt256) {
    PanelItems[ITEM_RUN_STOP].value = 0;
    headless_script({{3, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(AngleY, 0);
    // Nothing moves, so after the first frame the loop waits for the Escape
    // instead of drawing: one frame more (the one after the key), not one per poll.
    EXPECT_EQ(frames_shown(0, 30), 2);

    SetUp();
    PanelItems[ITEM_ROTARY].value = 2;
    AngleZ = 254;
    headless_script({{1, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(AngleZ, 1);  // 254 + 3 frames, modulo 256
    EXPECT_EQ(AngleY, 0);
}

TEST_F(ShellTest, StartupFailsWhenABufferCannotBeHad) {
    for (int n = 1; n <= 4; ++n) {
        SetUp();
        headless_fail_allocation(n);
        EXPECT_EQ(run_tessaline(), 1) << n;
        ASSERT_EQ(Headless.message_boxes.size(), 1u) << n;
        EXPECT_EQ(Headless.message_boxes[0], "Startup failed.");
        EXPECT_EQ(Headless.message_box_styles[0], MessageStyle::startup_error);
        EXPECT_TRUE(Headless.shown.empty());
        EXPECT_TRUE(Headless.dialogs.empty());
        EXPECT_EQ(ColorBuffer, nullptr);
    }
}

TEST_F(ShellTest, ScreenTooSmallForAViewFailsCleanly) {
    headless_reset(400, 500);
    EXPECT_EQ(run_tessaline(), 1);
    ASSERT_EQ(Headless.message_boxes.size(), 1u);
    EXPECT_EQ(Headless.message_boxes[0], "Startup failed.");
    EXPECT_EQ(Headless.allocations, 0);
}

// A fixed seed takes the place of start-up's one seeding: the control points
// draw first, the bump map next, so the program and the bench tool (which
// names its object instead of asking) build the same maps and the same first
// frame from the same seed.
TEST_F(ShellTest, FixedSeedFeedsTheControlPointsThenTheBumpsAndGivesTheSameFirstFrame) {
    const auto first_frame = [](const StartUpPlan& plan, std::vector<uint32_t>& frame) {
        ASSERT_TRUE(start_up_sequence(plan));
        PanelItems[ITEM_DRAW_MODEL].value = MODEL_BUMP;  // a frame that shows the bumps
        sync_frame_settings();
        render_frame();
        frame.assign(ColorBuffer, ColorBuffer + size_t(RenderWidth) * RenderHeight);
    };
    std::vector<uint32_t> program, bench, other_seed;
    first_frame({StartObject::dialog, nullptr, true, 1234}, program);
    std::vector<EditorPoint> points(ProfileControlPoint, ProfileControlPoint + 8);
    std::vector<uint8_t> bumps(BumpMap, BumpMap + MAP_SIZE * MAP_SIZE);

    RandomState = 1234;
    place_control_points_from_random_state();
    build_bump_map(BUMPS_RANDOM);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(points[i].x, ProfileControlPoint[i].x) << i;
        EXPECT_EQ(points[i].y, ProfileControlPoint[i].y) << i;
    }
    EXPECT_TRUE(std::equal(bumps.begin(), bumps.end(), BumpMap));
    shut_down(0);

    SetUp();
    first_frame({StartObject::file, GOOD_3DS.c_str(), true, 1234}, bench);
    EXPECT_TRUE(Headless.dialogs.empty());
    shut_down(0);
    EXPECT_TRUE(program == bench);

    SetUp();
    first_frame({StartObject::file, GOOD_3DS.c_str(), true, 4321}, other_seed);
    EXPECT_FALSE(program == other_seed);
}
