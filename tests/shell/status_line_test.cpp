// The status line: printed right of the name every frame, cut to the view,
// gone after four seconds of the monotonic clock.
#include "shell/status_line.h"

#include "shell_fixture.h"

namespace {

class StatusLineTest : public ShellTest {};

std::vector<std::string> status_texts() {
    std::vector<std::string> texts;
    for (const PrintedText& p : Headless.printed) {
        if (p.x == STATUS_LINE_X && p.y == STATUS_LINE_Y) texts.push_back(p.text);
    }
    return texts;
}

TEST_F(StatusLineTest, NoRoomRightOfTheNamePrintsNothing) {
    start();  // a 640-pixel screen: the 240-pixel view ends before the name does
    EXPECT_EQ(STATUS_LINE_X, 10 + 36 * 8 + 24);
    EXPECT_EQ(status_line_capacity(), 0);
    show_status("saved object.asc and object.3ds in /tmp");
    headless_auto_quit_after(2);
    frame_loop();
    EXPECT_TRUE(status_texts().empty());
}

TEST_F(StatusLineTest, ANewerMessageReplacesTheOldAndGetsItsOwnFourSeconds) {
    headless_reset(1280, 720);
    headless_dialog_answers({GOOD_3DS});
    start();
    show_status("first");
    headless_advance_clock(3000);
    show_status("second");
    headless_advance_clock(3000);  // 6 s after the first, 3 s after the second
    headless_auto_quit_after(2);
    frame_loop();
    const std::vector<std::string> shown = status_texts();
    ASSERT_FALSE(shown.empty());
    for (const std::string& t : shown) EXPECT_EQ(t, "second");
}

TEST_F(StatusLineTest, CutToWholeCharactersBeforeTheViewsRightEdgeAndExpires) {
    headless_reset(1280, 720);  // an 880-pixel view: (880 - 322) / 8 = 69 characters
    headless_dialog_answers({GOOD_3DS});
    start();
    ASSERT_EQ(status_line_capacity(), 69);
    const std::string long_text(100, 'x');
    show_status(long_text.c_str());
    headless_auto_quit_after(3);
    frame_loop();
    std::vector<std::string> shown = status_texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string(69, 'x'));
    EXPECT_LE(STATUS_LINE_X + 69 * 8, RenderWidth);

    // Past four seconds the next frame blacks the area out and prints nothing more.
    Headless.printed.clear();
    Headless.filled.clear();
    headless_advance_clock(STATUS_SHOW_MS);
    headless_auto_quit_after(2);
    frame_loop();
    EXPECT_TRUE(status_texts().empty());
    bool blacked = false;
    for (const FilledRect& r : Headless.filled) {
        blacked |= r.left == STATUS_LINE_X && r.top == 0 && r.right == STATUS_LINE_X + 69 * 8 &&
                   r.bottom == TITLE_STRIP_HEIGHT;
    }
    EXPECT_TRUE(blacked);
    EXPECT_FALSE(StatusLine.showing);
}

}  // namespace
