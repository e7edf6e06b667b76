#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "editing/mesh_editor.h"
#include "mesh/mesh.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/panel.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace {

class EditFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset(640, 360);  // a 240 x 260 view
        // The start-up dialog is answered with the sample heart.
        headless_dialog_answers({std::string(TESSALINE_SOURCE_DIR) + "/assets/objects/heart.3ds"});
        headless_keep_images(true);
        reset_panel();
        AngleX = AngleY = AngleZ = 0;
        clear_drag_state();
    }
    void TearDown() override { headless_keep_images(false); }
};

}  // namespace

TEST_F(EditFrameTest, MarkersAndPickBufferAreRebuiltEveryFrameWhileEditing) {
    ASSERT_TRUE(start_up());
    PanelItems[ITEM_EDIT_MESH].value = EDIT_VERTEX;
    // Whatever the buffer held before the first frame must not survive it.
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    std::memset(PickBuffer, 0xAB, pixels * 6);
    headless_script({{3, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);

    int width = 0, height = 0;
    const std::vector<uint32_t>& image = headless_last_image(0, 30, &width, &height);
    ASSERT_EQ(size_t(width) * size_t(height), pixels);
    // Nothing turns while editing, so every frame shows the same image, and
    // the last one still carries the markers: they are drawn every frame.
    // With nothing moving the loop waits for the key between the two frames.
    uint64_t first = 0;
    int frames = 0;
    for (const ShownImage& s : Headless.shown) {
        if (s.x != 0 || s.y != 30) continue;
        if (frames++ == 0) first = s.checksum;
        EXPECT_EQ(s.checksum, first);
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(AngleY, 0);
    EXPECT_EQ(Headless.sleeps, 0);

    // The vertex layout: every entry empty or a vertex + 1, and marked
    // pixels exactly under yellow; the rest of the buffer cleared.
    const uint16_t* entries = reinterpret_cast<const uint16_t*>(PickBuffer);
    int marked = 0;
    for (size_t p = 0; p < pixels; ++p) {
        if (entries[p] == 0) continue;
        ++marked;
        EXPECT_LE(entries[p], Mesh.vertex_count);
        EXPECT_EQ(image[p], MARKER_COLOR) << p;
    }
    EXPECT_GT(marked, 36);
    EXPECT_TRUE(std::all_of(PickBuffer + pixels * 2, PickBuffer + pixels * 6, [](uint8_t b) { return b == 0; }));
    shut_down(0);
}

TEST_F(EditFrameTest, NoMarkersWhileEditingIsOff) {
    ASSERT_TRUE(start_up());
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    std::memset(PickBuffer, 0xAB, pixels * 6);
    headless_script({{1, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(frame_loop(), 0);
    int width = 0, height = 0;
    const std::vector<uint32_t>& image = headless_last_image(0, 30, &width, &height);
    EXPECT_EQ(std::count(image.begin(), image.end(), MARKER_COLOR), 0);
    // Neither cleared nor written.
    EXPECT_TRUE(std::all_of(PickBuffer, PickBuffer + pixels * 6, [](uint8_t b) { return b == 0xAB; }));
    shut_down(0);
}
