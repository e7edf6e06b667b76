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

constexpr int PANEL_WIDTH = 400;
constexpr int PANEL_HEIGHT = 250;

// Seventeen items and the end record.
extern PanelItem PanelItems[PANEL_ITEM_COUNT + 1];
extern uint16_t PendingCommand;
extern uint32_t ControlPanel[PANEL_WIDTH * PANEL_HEIGHT];

inline uint8_t panel_value(PanelItemIndex item) {
    return PanelItems[item].value;
}

// Restores every item to its initial value and clears the pending command.
void reset_panel();
