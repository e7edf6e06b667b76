#include <cstring>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

// The panel alone: the table's initial values and a 640 x 360 screen, so the
// panel's window region starts at x = 240.
class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset(640, 360);
        ASSERT_TRUE(set_view_geometry(640, 360));
        reset_panel();
        clear_control_panel();
        draw_panel();
    }
    static int16_t wx(PanelItemIndex i) { return int16_t(240 + PanelItems[i].left + 10); }
    static int16_t wy(PanelItemIndex i) { return int16_t(PanelItems[i].top + 8); }
};

uint32_t pixel(int x, int y) {
    return ControlPanel[y * PANEL_WIDTH + x];
}

}  // namespace

TEST_F(PanelTest, ClickOnDrawModelWrapsFourteenToZeroAndPostsSeven) {
    ASSERT_EQ(panel_value(ITEM_DRAW_MODEL), 14);
    panel_press(wx(ITEM_DRAW_MODEL), wy(ITEM_DRAW_MODEL));
    EXPECT_EQ(PanelItems[ITEM_DRAW_MODEL].pressed, 1);
    EXPECT_EQ(panel_value(ITEM_DRAW_MODEL), 14);  // the value waits for the release
    EXPECT_EQ(PendingCommand, 0);
    panel_release(wx(ITEM_DRAW_MODEL), wy(ITEM_DRAW_MODEL));
    EXPECT_EQ(panel_value(ITEM_DRAW_MODEL), 0);
    EXPECT_EQ(PanelItems[ITEM_DRAW_MODEL].pressed, 0);
    EXPECT_EQ(PendingCommand, 7);
}

TEST_F(PanelTest, KeysPostTheirItemsCommand) {
    struct Case {
        uint16_t key;
        PanelItemIndex item;
    };
    const Case cases[] = {
        {0x72, ITEM_ZOOM_IN},        {0x6B, ITEM_ZOOM_IN},   // F3 and keypad plus
        {0x73, ITEM_ZOOM_OUT},       {0x6D, ITEM_ZOOM_OUT},  // F4 and keypad minus
        {0x20, ITEM_DRAW_MODEL},     {0x09, ITEM_RANDOM_LIGHT},  {0x7B, ITEM_ROTARY},    {0x7A, ITEM_RUN_STOP},
        {0x71, ITEM_CURRENT_OBJECT}, {0x55, ITEM_RANDOM_SHADOW}, {0x56, ITEM_EDIT_MESH}, {0x44, ITEM_DO_DISPLACEMENT},
    };
    for (const Case& c : cases) {
        reset_panel();
        const uint8_t before = panel_value(c.item);
        panel_key(c.key);
        EXPECT_EQ(PendingCommand, c.item + 1) << "key " << c.key;
        EXPECT_EQ(panel_value(c.item), (before + 1) % PanelItems[c.item].value_count) << "key " << c.key;
    }
    // A key no item has, and the code 0 of an empty second key, post nothing.
    for (uint16_t key : {uint16_t(0x41), uint16_t(0)}) {
        reset_panel();
        uint8_t before[PANEL_ITEM_COUNT];
        for (int i = 0; i < PANEL_ITEM_COUNT; ++i) before[i] = PanelItems[i].value;
        panel_key(key);
        EXPECT_EQ(PendingCommand, 0) << key;
        for (int i = 0; i < PANEL_ITEM_COUNT; ++i) EXPECT_EQ(PanelItems[i].value, before[i]) << key;
    }
}

TEST_F(PanelTest, ClickInAGapChangesNothingButRedrawsThePanel) {
    std::vector<uint32_t> drawn(ControlPanel, ControlPanel + PANEL_WIDTH * PANEL_HEIGHT);
    ControlPanel[10 * PANEL_WIDTH + 100] = 0x00123456;  // a mark that only a clear removes
    panel_press(240 + 100, 10);
    panel_release(240 + 100, 10);
    EXPECT_EQ(PendingCommand, 0);
    EXPECT_EQ(std::memcmp(drawn.data(), ControlPanel, drawn.size() * 4), 0);
    for (int i = 0; i < PANEL_ITEM_COUNT; ++i) EXPECT_EQ(PanelItems[i].pressed, 0);
}

TEST_F(PanelTest, RandomShadowRunsThrough255ValuesWithoutAName) {
    EXPECT_EQ(PanelItems[ITEM_RANDOM_SHADOW].value_names, nullptr);
    for (int i = 1; i <= 255; ++i) {
        panel_key(0x55);
        ASSERT_EQ(panel_value(ITEM_RANDOM_SHADOW), i % 255) << i;
    }
    // Nothing is printed right of the label, where a value name would go.
    const PanelItem& item = PanelItems[ITEM_RANDOM_SHADOW];
    for (int y = item.top + 1; y < item.bottom; ++y)
        for (int x = item.left + PANEL_VALUE_OFFSET; x < item.left + PANEL_VALUE_OFFSET + 32; ++x)
            EXPECT_EQ(pixel(x, y), 0u);
}

TEST_F(PanelTest, ReleaseOverAnotherButtonPostsNothingUntilTheFirstIsReleasedOn) {
    panel_press(wx(ITEM_ZOOM_IN), wy(ITEM_ZOOM_IN));
    panel_release(wx(ITEM_ZOOM_OUT), wy(ITEM_ZOOM_OUT));
    EXPECT_EQ(PendingCommand, 0);
    EXPECT_EQ(panel_value(ITEM_ZOOM_IN), 0);
    EXPECT_EQ(panel_value(ITEM_ZOOM_OUT), 0);
    EXPECT_EQ(PanelItems[ITEM_ZOOM_IN].pressed, 1);

    // "zoom in" still carries its flag, so a release over it acts.
    panel_press(wx(ITEM_ZOOM_OUT), wy(ITEM_ZOOM_OUT));
    panel_release(wx(ITEM_ZOOM_IN), wy(ITEM_ZOOM_IN));
    EXPECT_EQ(PendingCommand, 3);
    EXPECT_EQ(panel_value(ITEM_ZOOM_IN), 1);
    EXPECT_EQ(PanelItems[ITEM_ZOOM_IN].pressed, 0);
    EXPECT_EQ(PanelItems[ITEM_ZOOM_OUT].pressed, 1);
}

TEST_F(PanelTest, PressesOutsideThePanelRegionFindNoItem) {
    // Left of the panel, and below row 250 where the region ends; the panel
    // point (2, 2) would be inside "rotary" if the offset were ignored.
    for (auto [x, y] : {std::pair{int16_t(2), int16_t(2)}, std::pair{int16_t(239), int16_t(2)},
                        std::pair{int16_t(242), int16_t(251)}, std::pair{int16_t(242), int16_t(-1)}}) {
        panel_press(x, y);
        for (int i = 0; i < PANEL_ITEM_COUNT; ++i) EXPECT_EQ(PanelItems[i].pressed, 0) << x << "," << y;
    }
    // The rectangle's bounds are inclusive.
    EXPECT_EQ(point_in_rect(2, 2, PanelItems[ITEM_ROTARY]), 1);
    EXPECT_EQ(point_in_rect(85, 20, PanelItems[ITEM_ROTARY]), 1);
    EXPECT_EQ(point_in_rect(86, 20, PanelItems[ITEM_ROTARY]), 0);
    EXPECT_EQ(point_in_rect(85, 21, PanelItems[ITEM_ROTARY]), 0);
}

TEST_F(PanelTest, TextIsClippedToTheImage) {
    clear_control_panel();
    draw_panel_text("WW", PANEL_WIDTH - 4, PANEL_HEIGHT - 8);
    draw_panel_text("WW", -12, -12);
    size_t lit = 0;
    for (uint32_t p : ControlPanel) lit += p == PANEL_TEXT_COLOR;
    EXPECT_GT(lit, 0u);  // the parts inside are drawn, nothing outside is touched
}
