#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "maps/textures.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/panel.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset(640, 360);
        reset_panel();
        AngleX = AngleY = AngleZ = 0;
    }
};

int frames_shown(int x, int y) {
    int n = 0;
    for (const ShownImage& s : Headless.shown) {
        n += s.x == x && s.y == y;
    }
    return n;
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
    EXPECT_EQ(frames_shown(240, 0), frames);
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
    shut_down(0);
}

TEST_F(ShellTest, WindowDestroyedEndsWithCodeZero) {
    headless_script({{0, PlatformEvent{EventKind::window_destroyed, 0, 0, 0, 0}}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(Headless.polls, 2);
}

TEST_F(ShellTest, StoppedCountersStandStillAndWrapAt256) {
    PanelItems[ITEM_RUN_STOP].value = 0;
    headless_script({{3, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(AngleY, 0);
    EXPECT_EQ(frames_shown(0, 30), 5);  // frames are still drawn and shown

    headless_reset(640, 360);
    reset_panel();
    PanelItems[ITEM_ROTARY].value = 2;
    AngleZ = 254;
    headless_script({{1, key_event(KEY_ESCAPE)}});
    EXPECT_EQ(run_tessaline(), 0);
    EXPECT_EQ(AngleZ, 1);  // 254 + 3 frames, modulo 256
}

TEST_F(ShellTest, StartupFailsWhenABufferCannotBeHad) {
    for (int n = 1; n <= 4; ++n) {
        headless_reset(640, 360);
        headless_fail_allocation(n);
        EXPECT_NE(run_tessaline(), 0) << n;
        ASSERT_EQ(Headless.message_boxes.size(), 1u) << n;
        EXPECT_EQ(Headless.message_boxes[0], "Startup failed.");
        EXPECT_TRUE(Headless.shown.empty());
        EXPECT_EQ(ColorBuffer, nullptr);
    }
}

TEST_F(ShellTest, ScreenTooSmallForAViewFailsCleanly) {
    headless_reset(400, 500);
    EXPECT_NE(run_tessaline(), 0);
    ASSERT_EQ(Headless.message_boxes.size(), 1u);
    EXPECT_EQ(Headless.message_boxes[0], "Startup failed.");
    EXPECT_EQ(Headless.allocations, 0);
}
