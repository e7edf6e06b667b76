// The control panel: seventeen cycling buttons, each also reachable by a key.
// Other subsystems read the current values directly through panel_value.
#pragma once

#include <cstdint>

struct PanelItem {
    uint16_t pressed;                   // 1 between a left press on the item and the release; 0xFFFF ends the table
    uint16_t left, top, right, bottom;  // inclusive, panel pixels
    char label[11];                     // 10 characters, space-padded
    uint8_t value_count;
    uint8_t value;
    const char (*value_names)[5];  // value_count names of 4 characters, or null
    uint16_t command;              // posted when the value advances: the item's position, 1..17
    uint16_t key;                  // virtual-key code acting like a click
    uint16_t alt_key;              // second key code, 0 = none
};

// Positions in the table (command number - 1).
enum PanelItemIndex : uint8_t {
    ITEM_ROTARY = 0,
    ITEM_MOTION_BLUR,
    ITEM_ZOOM_IN,
    ITEM_ZOOM_OUT,
    ITEM_TEXTURE_MAPPING,
    ITEM_RANDOM_LIGHT,
    ITEM_DRAW_MODEL,
    ITEM_BUMPS,
    ITEM_TEXTURE,
    ITEM_SAVE_OBJECT,
    ITEM_RUN_STOP,
    ITEM_CURRENT_SEGMENT,
    ITEM_DO_DISPLACEMENT,
    ITEM_DO_TRIANGULATION,
    ITEM_CURRENT_OBJECT,
    ITEM_RANDOM_SHADOW,
    ITEM_EDIT_MESH,
    PANEL_ITEM_COUNT,
};

// Values of "cur object" for the objects that are not swept from the profile;
// 3, 4 and 5 are the procedural surfaces (OBJECT_REVOLUTION and on, owned by
// the surfaces).
constexpr uint8_t OBJECT_FILE = 0;
constexpr uint8_t OBJECT_HEART = 1;
constexpr uint8_t OBJECT_TETRAHEDRON = 2;

constexpr int PANEL_WIDTH = 400;
constexpr int PANEL_HEIGHT = 250;
constexpr uint32_t PANEL_TEXT_COLOR = 0x00FFFFFF;
// Where a value name is printed, right of its item's left edge.
constexpr int PANEL_VALUE_OFFSET = 93;

// Seventeen items and the end record.
extern PanelItem PanelItems[PANEL_ITEM_COUNT + 1];
// The command an item posted during the current message, 0 = none.
extern uint16_t PendingCommand;
// Bytes blue, green, red, fourth; row 0 at the top; shown at (ScreenWidth - 400, 0).
extern uint32_t ControlPanel[PANEL_WIDTH * PANEL_HEIGHT];

inline uint8_t panel_value(PanelItemIndex item) {
    return PanelItems[item].value;
}

// Restores every item to its initial value and clears the pending command.
void reset_panel();

// Sets every pixel of the panel image to 0.
void clear_control_panel();
// Draws every item over what the image holds (outline, label, value name)
// and shows the image at its window position.
void draw_panel();
// White text with its top-left corner at panel pixel (x, y); stops at the
// terminating zero. Pixels outside the image are left out.
void draw_panel_text(const char* text, int x, int y);
// 1 if left <= x <= right and top <= y <= bottom, compared as signed 16-bit.
int point_in_rect(int16_t x, int16_t y, const PanelItem& rect);

// Left press at window (x, y): highlights the item under it and marks it pressed.
void panel_press(int16_t x, int16_t y);
// Left release at window (x, y): advances the pressed item under it and posts
// its command; always redraws the panel, which removes the highlight.
void panel_release(int16_t x, int16_t y);
// A key press: the first item with that key advances and posts its command.
void panel_key(uint16_t code);
