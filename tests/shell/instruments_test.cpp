// The instruments of the window: timings (M), a picture of the view (P), the
// gallery (G), the key overlay (H), and the loop's wait while the picture
// stands still. Each is driven through the headless binding, as a user
// would press the keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/png_image.h"
#include "mesh/mesh.h"
#include "pipeline/coverage.h"
#include "shell/gallery.h"
#include "shell/key_overlay.h"
#include "shell/keys.h"
#include "shell/pictures.h"
#include "shell/status_line.h"
#include "shell/timings.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F1 = 0x70;   // mot. blur
constexpr uint16_t KEY_F11 = 0x7A;  // run / stop

std::vector<std::string> status_texts() {
    std::vector<std::string> texts;
    for (const PrintedText& p : Headless.printed) {
        if (p.x == STATUS_LINE_X && p.y == STATUS_LINE_Y) texts.push_back(p.text);
    }
    return texts;
}

std::vector<std::string> overlay_texts() {
    std::vector<std::string> texts;
    for (const PrintedText& p : Headless.printed) {
        if (p.x == KEY_OVERLAY_X && p.y >= TITLE_STRIP_HEIGHT) texts.push_back(p.text);
    }
    return texts;
}

std::vector<uint64_t> view_checksums() {
    std::vector<uint64_t> sums;
    for (const ShownImage& s : Headless.shown) {
        if (s.x == 0 && s.y == TITLE_STRIP_HEIGHT) sums.push_back(s.checksum);
    }
    return sums;
}

#ifdef TESSALINE_BENCH_PROGRAM
// The bench tool's standard output for the arguments.
std::string run_bench(const std::string& arguments) {
    const std::string command = std::string("\"") + TESSALINE_BENCH_PROGRAM + "\" " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    pclose(pipe);
    return out;
}
#endif

// The program on a 1280 x 720 screen (an 880 x 620 view, 69 characters of
// status line) with the small 3DS object and the generator seeded, in a
// scratch directory of its own, the object standing still.
class InstrumentsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        headless_reset(1280, 720);
        headless_auto_quit_after(50);
        scratch = make_scratch_directory("tessaline-instruments-");
        previous_directory = std::filesystem::current_path();
        std::filesystem::current_path(scratch);
        PanelItems[ITEM_RUN_STOP].value = 0;
    }
    void TearDown() override {
        ShellTest::TearDown();
        std::filesystem::current_path(previous_directory);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    void start_seeded() {
        ASSERT_TRUE(start_up_sequence({StartObject::file, GOOD_3DS.c_str(), true, 7}));
    }
    // Runs the loop over the script, then polls more times with nothing queued.
    void run(const std::vector<ScriptedEvent>& script, int idle_polls) {
        headless_script(script);
        headless_auto_quit_after(idle_polls);
        frame_loop();
    }
    std::filesystem::path scratch, previous_directory;
};

}  // namespace

// ---- M: timings ----

TEST_F(InstrumentsTest, TimingsFillTheStatusLineMedianAndFramesPerSecondFirst) {
    start_seeded();
    PanelItems[ITEM_RUN_STOP].value = 1;  // turning: every frame differs
    headless_clock_step_per_poll(10);     // one poll per frame: 100 frames a second
    run({{0, key_event(KEY_M)}}, 70);
    ASSERT_TRUE(Timings.on);
    const std::vector<std::string> shown = status_texts();
    ASSERT_FALSE(shown.empty());
    // Refreshed at the first frame after M and once 500 ms had passed: 50 frames in 500 ms.
    const std::string& text = shown.back();
    double median = -1;
    char rest[200] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf ms  %199[^\n]", &median, rest), 2) << text;
    EXPECT_GE(median, 0.0);
    EXPECT_EQ(std::string(rest).rfind("100 fps  ", 0), 0u) << text;
    char counts[96];
    std::snprintf(counts, sizeof counts, "  %d vertices  %d faces  %zu px  ", Mesh.vertex_count, Mesh.face_count,
                  Timings.covered);
    EXPECT_NE(text.find(counts), std::string::npos) << text;
    EXPECT_NE(text.find(" Mpix/s"), std::string::npos) << text;
    EXPECT_GT(Timings.covered, 0u);

    // M again: the standing text goes and its area is blacked out once.
    Headless.printed.clear();
    Headless.filled.clear();
    run({{0, key_event(KEY_M)}}, 3);
    EXPECT_FALSE(Timings.on);
    bool blacked = false;
    for (const FilledRect& r : Headless.filled) blacked |= r.left == STATUS_LINE_X && r.top == 0;
    EXPECT_TRUE(blacked);
    EXPECT_EQ(StatusLine.printed_length, 0);
}

TEST_F(InstrumentsTest, AMessageTakesTheLineForFourSecondsThenTheTimingsReturn) {
    start_seeded();
    headless_clock_step_per_poll(10);
    run({{0, key_event(KEY_M)}}, 20);
    const std::string timings = Timings.text;
    ASSERT_GT(timings.size(), 5u);

    Headless.printed.clear();
    Headless.filled.clear();
    show_status("hello");
    run({}, 30);  // 300 ms of frames: the message holds the line
    std::vector<std::string> shown = status_texts();
    ASSERT_FALSE(shown.empty());
    for (const std::string& t : shown) EXPECT_EQ(t, "hello");
    // The longer timings text left of it is blacked out beyond the message.
    bool blacked_rest = false;
    for (const FilledRect& r : Headless.filled) {
        blacked_rest |= r.left == STATUS_LINE_X + 5 * STATUS_GLYPH_WIDTH && r.top == 0;
    }
    EXPECT_TRUE(blacked_rest);

    Headless.printed.clear();
    headless_advance_clock(STATUS_SHOW_MS);
    run({}, 3);
    shown = status_texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string(Timings.text));
    EXPECT_NE(shown.back().find(" fps  "), std::string::npos);
    EXPECT_FALSE(StatusLine.showing);
}

TEST_F(InstrumentsTest, TimingsAreCutAtTheViewsWidth) {
    headless_reset(1000, 400);  // a 600-pixel view: (600 - 322) / 8 = 34 characters
    start_seeded();
    ASSERT_EQ(status_line_capacity(), 34);
    run({{0, key_event(KEY_M)}}, 5);
    const std::vector<std::string> shown = status_texts();
    ASSERT_FALSE(shown.empty());
    ASSERT_GT(std::strlen(Timings.text), 34u);
    EXPECT_EQ(shown.back(), std::string(Timings.text, 34));
}

#ifdef TESSALINE_BENCH_PROGRAM
TEST_F(InstrumentsTest, CountsAndCoveredPixelsEqualTheBenchsForTheSameState) {
    for (const int model : {2, 14}) {
        SCOPED_TRACE(model);
        SetUp();
        PanelItems[ITEM_DRAW_MODEL].value = uint8_t(model);
        start_seeded();
        run({{0, key_event(KEY_M)}}, 3);
        ASSERT_TRUE(Timings.on);
        const std::string csv = run_bench("--screen 1280x720 --object \"" + GOOD_3DS +
                                          "\" --model " + std::to_string(model) +
                                          " --frames 1 --warmup 0 --csv --angles 0,0,0 --seed 7");
        std::istringstream lines(csv);
        std::string header, row;
        std::getline(lines, header);
        std::getline(lines, row);
        ASSERT_EQ(header, "model,name,vertices,faces,median_ms,p90_ms,fps,covered_pixels,mpix_per_s");
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        ASSERT_EQ(fields.size(), 9u) << row;
        EXPECT_EQ(fields[2], std::to_string(Mesh.vertex_count));
        EXPECT_EQ(fields[3], std::to_string(Mesh.face_count));
        EXPECT_EQ(fields[7], std::to_string(Timings.covered));
        EXPECT_GT(Timings.covered, 1000u);
        TearDown();
    }
}
#endif

// ---- P: a picture of the view ----

TEST_F(InstrumentsTest, PictureOfTheViewIsTheColorBufferUnderTheNextFreeNumber) {
    start_seeded();
    headless_keep_images(true);
    {
        // A file of the first name is someone else's: it keeps its bytes.
        std::FILE* f = std::fopen("tessaline-0001.png", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("mine", f);
        std::fclose(f);
    }
    run({{0, key_event(KEY_P)}, {0, key_event(KEY_P)}}, 2);
    int w = 0, h = 0;
    const std::vector<uint32_t>& shown = headless_last_image(0, TITLE_STRIP_HEIGHT, &w, &h);
    ASSERT_EQ(w, RenderWidth);
    ASSERT_EQ(h, RenderHeight);
    for (const char* name : {"tessaline-0002.png", "tessaline-0003.png"}) {
        SCOPED_TRACE(name);
        std::vector<uint32_t> picture;
        int pw = 0, ph = 0;
        ASSERT_TRUE(read_png_image(name, picture, &pw, &ph));
        ASSERT_EQ(pw, RenderWidth);
        ASSERT_EQ(ph, RenderHeight);
        size_t differing = 0;
        for (size_t i = 0; i < picture.size(); ++i) differing += picture[i] != (shown[i] & 0x00FFFFFFu);
        EXPECT_EQ(differing, 0u);
    }
    EXPECT_EQ(std::filesystem::file_size("tessaline-0001.png"), 4u);
    const std::vector<std::string> texts = status_texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "wrote tessaline-0003.png");
    EXPECT_EQ(Headless.offered_files, (std::vector<std::string>{"tessaline-0002.png", "tessaline-0003.png"}));
}

#ifndef _WIN32
TEST_F(InstrumentsTest, APictureThatCannotBeWrittenSaysWhyAndTheProgramGoesOn) {
    start_seeded();
    // The current directory is gone: nothing can be created in it.
    std::filesystem::remove_all(scratch);
    run({{0, key_event(KEY_P)}, {0, key_event(KEY_F11)}}, 3);
    const std::vector<std::string> texts = status_texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "cannot write tessaline-0001.png: No such file or directory");
    EXPECT_TRUE(Headless.offered_files.empty());
    EXPECT_GT(AngleY, 0);  // the loop went on and the F11 after it turned the object
}
#endif

TEST(PictureNames, FourDigitsFromOneAndNoneWhenAllAreTaken) {
    const std::filesystem::path dir = make_scratch_directory("tessaline-names-");
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    char name[64];
    ASSERT_TRUE(next_free_picture_name(GALLERY_PICTURE_PREFIX, name, sizeof name));
    EXPECT_STREQ(name, "tessaline-gallery-0001.png");
    std::filesystem::create_directory("tessaline-gallery-0001.png");  // taken, whatever it is
    ASSERT_TRUE(next_free_picture_name(GALLERY_PICTURE_PREFIX, name, sizeof name));
    EXPECT_STREQ(name, "tessaline-gallery-0002.png");
    for (int n = 1; n <= PICTURE_NUMBER_MAX; ++n) {
        char taken[64];
        std::snprintf(taken, sizeof taken, "tessaline-%04d.png", n);
        std::FILE* f = std::fopen(taken, "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_FALSE(next_free_picture_name(VIEW_PICTURE_PREFIX, name, sizeof name));
    std::filesystem::current_path(here);
    std::filesystem::remove_all(dir);
}

// ---- G: the gallery ----

TEST_F(InstrumentsTest, GalleryLeavesTheViewAndEverySettingAsBefore) {
    start_seeded();
    PanelItems[ITEM_MOTION_BLUR].value = 0;  // blurring: the previous image matters
    AngleX = 20;
    AngleY = 40;
    run({}, 4);
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    const std::vector<uint32_t> image(ColorBuffer, ColorBuffer + pixels);
    const std::vector<int32_t> depth(DepthBuffer, DepthBuffer + pixels);
    const Mat3 matrix = FrameMatrix;
    const FrameSettingsRecord settings = FrameSettings;
    const float scale = ViewScale;
    const uint16_t width = RenderWidth, height = RenderHeight, screen_width = ScreenWidth;
    uint32_t* const color_buffer = ColorBuffer;

    write_gallery_picture();

    EXPECT_EQ(ColorBuffer, color_buffer);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), ColorBuffer));
    EXPECT_TRUE(std::equal(depth.begin(), depth.end(), DepthBuffer));
    EXPECT_EQ(std::memcmp(&matrix, &FrameMatrix, sizeof matrix), 0);
    EXPECT_EQ(std::memcmp(&settings, &FrameSettings, sizeof settings), 0);
    EXPECT_EQ(ViewScale, scale);
    EXPECT_EQ(RenderWidth, width);
    EXPECT_EQ(RenderHeight, height);
    EXPECT_EQ(ScreenWidth, screen_width);
    EXPECT_EQ(AngleX, 20);
    EXPECT_EQ(AngleY, 40);
    std::vector<uint32_t> sheet;
    int w = 0, h = 0;
    ASSERT_TRUE(read_png_image("tessaline-gallery-0001.png", sheet, &w, &h));
    EXPECT_EQ(w, GALLERY_COLUMNS * (GALLERY_TILE_WIDTH + GALLERY_GAP) + GALLERY_GAP);
    EXPECT_EQ(h, GALLERY_ROWS * (GALLERY_LABEL_HEIGHT + GALLERY_TILE_HEIGHT + GALLERY_GAP) + GALLERY_GAP);
    ASSERT_TRUE(StatusLine.showing);
    unsigned ms = 0;
    EXPECT_EQ(std::sscanf(StatusLine.text, "wrote tessaline-gallery-0001.png in %u ms", &ms), 1) << StatusLine.text;
}

TEST_F(InstrumentsTest, WithRotationStoppedTheFrameAfterTheGalleryEqualsTheOneBefore) {
    start_seeded();
    run({{0, key_event(KEY_G)}}, 2);
    const std::vector<uint64_t> sums = view_checksums();
    ASSERT_GE(sums.size(), 2u);
    for (uint64_t s : sums) EXPECT_EQ(s, sums.front());
    EXPECT_TRUE(std::filesystem::exists("tessaline-gallery-0001.png"));
    EXPECT_EQ(Headless.offered_files, std::vector<std::string>{"tessaline-gallery-0001.png"});
}

#ifdef TESSALINE_BENCH_PROGRAM
TEST_F(InstrumentsTest, GalleryEqualsTheBenchsForTheSameState) {
    start_seeded();
    AngleX = 20;
    AngleY = 40;
    run({{0, key_event(KEY_G)}}, 1);
    run_bench("--gallery bench.png --object \"" + GOOD_3DS + "\" --angles 20,40,0 --seed 7");
    std::vector<uint32_t> ours, bench;
    int w = 0, h = 0, bw = 0, bh = 0;
    ASSERT_TRUE(read_png_image("tessaline-gallery-0001.png", ours, &w, &h));
    ASSERT_TRUE(read_png_image("bench.png", bench, &bw, &bh));
    EXPECT_EQ(w, bw);
    EXPECT_EQ(h, bh);
    size_t differing = 0;
    for (size_t i = 0; i < ours.size() && i < bench.size(); ++i) differing += ours[i] != bench[i];
    EXPECT_EQ(differing, 0u);
}
#endif

// ---- H: the key overlay ----

TEST_F(InstrumentsTest, OverlayListsEveryKeyFromTheTablesTheKeysUse) {
    start_seeded();
    ASSERT_EQ(key_overlay_line_count(), PANEL_ITEM_COUNT + KEY_ACTION_COUNT + MOUSE_ACTION_COUNT);
    run({{0, key_event(KEY_H)}}, 1);
    const std::vector<std::string> lines = overlay_texts();
    ASSERT_EQ(lines.size(), size_t(key_overlay_line_count()));  // the 620-row view has room for all
    auto starts_with_key = [](const std::string& line, uint16_t key) {
        char name[16];
        key_name(key, name, sizeof name);
        return line.rfind(name, 0) == 0;
    };
    for (int i = 0; i < PANEL_ITEM_COUNT; ++i) {
        EXPECT_TRUE(starts_with_key(lines[size_t(i)], PanelItems[i].key)) << lines[size_t(i)];
        std::string label = PanelItems[i].label;
        label.erase(label.find_last_not_of(' ') + 1);
        EXPECT_NE(lines[size_t(i)].find(label), std::string::npos) << lines[size_t(i)];
    }
    EXPECT_EQ(lines[ITEM_ZOOM_IN].rfind("F3, keypad + ", 0), 0u) << lines[ITEM_ZOOM_IN];
    EXPECT_NE(lines[ITEM_ROTARY].find("rotary: y, x, z"), std::string::npos) << lines[ITEM_ROTARY];
    for (int i = 0; i < KEY_ACTION_COUNT; ++i) {
        const std::string& line = lines[size_t(PANEL_ITEM_COUNT + i)];
        EXPECT_TRUE(starts_with_key(line, KeyActions[i].key)) << line;
        EXPECT_NE(line.find(KeyActions[i].effect), std::string::npos) << line;
    }
    for (int i = 0; i < MOUSE_ACTION_COUNT; ++i) {
        EXPECT_EQ(lines[size_t(PANEL_ITEM_COUNT + KEY_ACTION_COUNT + i)].rfind(MouseActions[i].control, 0), 0u);
    }
    // Every key of the key table is acted on and none is a panel item's.
    for (int i = 0; i < KEY_ACTION_COUNT; ++i) {
        for (int p = 0; p < PANEL_ITEM_COUNT; ++p) {
            EXPECT_NE(KeyActions[i].key, PanelItems[p].key);
            EXPECT_NE(KeyActions[i].key, PanelItems[p].alt_key);
        }
    }
}

TEST_F(InstrumentsTest, OverlayIsCutToTheViewAndLeavesNothingOnceOff) {
    headless_reset(1000, 400);  // a 600 x 300 view: 74 characters, 18 lines
    start_seeded();
    run({{0, key_event(KEY_H)}}, 1);
    const std::vector<std::string> lines = overlay_texts();
    ASSERT_EQ(lines.size(), 18u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 74u);
    for (const PrintedText& p : Headless.printed) {
        if (p.x == KEY_OVERLAY_X) {
            EXPECT_LE(p.y + 16, TITLE_STRIP_HEIGHT + RenderHeight);
        }
    }
    // Off: the frame after the key prints none of it.
    Headless.printed.clear();
    run({{0, key_event(KEY_H)}}, 1);
    EXPECT_EQ(overlay_texts().size(), 18u);  // the frame before the key still had it
    Headless.printed.clear();
    run({}, 1);
    EXPECT_TRUE(overlay_texts().empty());
}

TEST_F(InstrumentsTest, OverlayChangesNeitherTheViewNorThePanelNorAnySetting) {
    // The same session without and with the overlay on and off again.
    std::vector<uint64_t> plain_views, plain_panels;
    std::vector<uint8_t> plain_values;
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        SetUp();
        start_seeded();
        PanelItems[ITEM_RUN_STOP].value = 1;
        std::vector<ScriptedEvent> script = {{2, key_event(KEY_H)}, {3, key_event(KEY_H)}, {2, key_event(0x20)}};
        if (!overlay) script = {{2, key_event(0x00)}, {3, key_event(0x00)}, {2, key_event(0x20)}};
        run(script, 3);
        std::vector<uint64_t> views = view_checksums(), panels;
        for (const ShownImage& s : Headless.shown) {
            if (s.x == ScreenWidth - PANEL_WIDTH) panels.push_back(s.checksum);
        }
        std::vector<uint8_t> values;
        for (int i = 0; i < PANEL_ITEM_COUNT; ++i) values.push_back(PanelItems[i].value);
        EXPECT_FALSE(KeyOverlayOn);
        EXPECT_EQ(StatusLine.printed_length, 0);
        if (!overlay) {
            plain_views = views;
            plain_panels = panels;
            plain_values = values;
        } else {
            EXPECT_EQ(views, plain_views);
            EXPECT_EQ(panels, plain_panels);
            EXPECT_EQ(values, plain_values);
        }
        TearDown();
    }
}

// ---- The wait while nothing can change the picture ----

TEST_F(InstrumentsTest, AStillPictureWaitsForTheNextMessageAndHandlesItInTheNextStep) {
    start_seeded();
    // A hundred polls of nothing before the key: none of them draws a frame.
    run({{100, key_event(KEY_F11)}}, 4);
    EXPECT_EQ(Headless.waits, 1);
    // One frame before the key; after it the object turns and every frame is drawn.
    const int frames = int(view_checksums().size());
    EXPECT_EQ(AngleY, frames - 1);
    EXPECT_EQ(frames, 1 + 4);
}

TEST_F(InstrumentsTest, TheWaitEndsOnlyWhenTheStatusTextExpires) {
    start_seeded();
    show_status("saved");
    run({}, 2);
    // First wait: until the message expires, exactly; the frame then blacks it
    // out, and the next wait has no deadline.
    EXPECT_EQ(Headless.waits, 2);
    EXPECT_EQ(view_checksums().size(), 2u);
    EXPECT_EQ(platform_clock_ms(), STATUS_SHOW_MS + STATUS_NO_CHANGE);
    EXPECT_FALSE(StatusLine.showing);
}

TEST_F(InstrumentsTest, EveryFrameIsDrawnWhileAnythingCanChangeThePicture) {
    struct Case {
        const char* what;
        std::vector<ScriptedEvent> script;
        bool turning;
    };
    const Case cases[] = {
        {"rotation on", {}, true},
        {"motion blur on", {{0, key_event(KEY_F1)}}, false},
        {"timings on", {{0, key_event(KEY_M)}}, false},
        {"scrolling", {{0, mouse_event(EventKind::right_down, 100, 100)}}, false},
        {"dragging a vertex", {{0, key_event(0x56)}, {0, mouse_event(EventKind::left_down, 0, 0)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start_seeded();
        PanelItems[ITEM_RUN_STOP].value = c.turning ? 1 : 0;
        if (std::string(c.what) == "dragging a vertex") {
            // A drag in progress, as a press on a marker leaves it.
            run(c.script, 1);
            DragVertex = 1;
            Headless.shown.clear();
            Headless.waits = 0;
            run({}, 6);
            EXPECT_EQ(Headless.waits, 0);
            EXPECT_EQ(view_checksums().size(), 6u);
            clear_drag_state();
        } else {
            headless_script(c.script);
            headless_auto_quit_after(6);
            frame_loop();
            // The first frame may wait for the scripted message; none after it does.
            EXPECT_LE(Headless.waits, 1);
            Headless.shown.clear();
            Headless.waits = 0;
            run({}, 6);
            EXPECT_EQ(Headless.waits, 0);
            EXPECT_EQ(view_checksums().size(), 6u);
        }
        TearDown();
    }
}

TEST_F(InstrumentsTest, GalleryTilesScaleWithTheZoomButNotWithTheWindow) {
    // The same state on two window sizes gives the same sheet: each tile's
    // scale is the view's scaled by the tile height over the view height.
    std::vector<std::vector<uint32_t>> sheets;
    for (const uint16_t height : {720, 400}) {
        SCOPED_TRACE(height);
        SetUp();
        headless_reset(1280, height);
        start_seeded();
        run({{0, key_event(KEY_G)}}, 1);
        std::vector<uint32_t> sheet;
        int w = 0, h = 0;
        ASSERT_TRUE(read_png_image("tessaline-gallery-0001.png", sheet, &w, &h));
        sheets.push_back(sheet);
        if (height == 720) {
            // Zoomed in once (x 1.2): every tile's object grows with the view's.
            run({{0, key_event(0x72)}, {0, key_event(KEY_G)}}, 1);
            std::vector<uint32_t> zoomed;
            ASSERT_TRUE(read_png_image("tessaline-gallery-0002.png", zoomed, &w, &h));
            int x, y;
            gallery_tile_origin(MODEL_FLAT, &x, &y);
            auto lit = [&](const std::vector<uint32_t>& s) {
                int n = 0;
                for (int r = GALLERY_LABEL_HEIGHT; r < GALLERY_LABEL_HEIGHT + GALLERY_TILE_HEIGHT; ++r) {
                    for (int c = 0; c < GALLERY_TILE_WIDTH; ++c) n += s[size_t(y + r) * size_t(w) + size_t(x + c)] != 0;
                }
                return n;
            };
            const double ratio = double(lit(zoomed)) / double(lit(sheet));
            EXPECT_NEAR(ratio, 1.44, 0.08);
        }
        TearDown();
    }
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_TRUE(sheets[0] == sheets[1]);
}
