#include "shell/panel.h"

#include <cstring>

namespace {

const char ROTARY_NAMES[][5] = {"y   ", "x   ", "z   "};
const char BLUR_NAMES[][5] = {"on  ", "off "};
const char MAPPING_NAMES[][5] = {"p.xy", "p.xz", "p.yz", "sph."};
const char BUMP_NAMES[][5] = {"rand", "tex "};
const char TEXTURE_NAMES[][5] = {"str.", "xor ", "none"};
const char RUN_NAMES[][5] = {"stop", "run "};
const char OBJECT_NAMES[][5] = {"file", "hrt ", "tetr", "r.s.", "pipe", "r.sp"};
const char EDIT_NAMES[][5] = {"off ", "vert", "face", "edge"};

const PanelItem INITIAL_ITEMS[PANEL_ITEM_COUNT + 1] = {
    {0, 2, 2, 85, 20, "rotary    ", 3, 0, ROTARY_NAMES, 1, 0x7B, 0},
    {0, 2, 22, 85, 40, "mot. blur ", 2, 1, BLUR_NAMES, 2, 0x70, 0},
    {0, 2, 42, 85, 60, "zoom in   ", 2, 0, nullptr, 3, 0x72, 0x6B},
    {0, 2, 62, 85, 80, "zoom out  ", 2, 0, nullptr, 4, 0x73, 0x6D},
    {0, 2, 82, 85, 100, "tex. mapp.", 4, 0, MAPPING_NAMES, 5, 0x74, 0},
    {0, 2, 102, 85, 120, "ran. light", 2, 0, nullptr, 6, 0x09, 0},
    {0, 2, 122, 85, 140, "dr. model ", 15, 14, nullptr, 7, 0x20, 0},
    {0, 2, 142, 85, 160, "bumps     ", 2, 0, BUMP_NAMES, 8, 0x75, 0},
    {0, 2, 162, 85, 180, "texture   ", 3, 0, TEXTURE_NAMES, 9, 0x76, 0},
    {0, 2, 182, 85, 200, "save obj. ", 2, 0, nullptr, 10, 0x77, 0},
    {0, 2, 202, 85, 220, "run / stop", 2, 1, RUN_NAMES, 11, 0x7A, 0},
    {0, 2, 222, 85, 240, "cur.segm. ", 2, 0, nullptr, 12, 0x78, 0},
    {0, 130, 2, 212, 20, "do displ. ", 2, 0, nullptr, 13, 0x44, 0},
    {0, 130, 22, 212, 40, "do triang.", 2, 0, nullptr, 14, 0x54, 0},
    {0, 130, 42, 212, 60, "cur object", 6, 0, OBJECT_NAMES, 15, 0x71, 0},
    {0, 130, 62, 212, 80, "rand. shd.", 255, 0, nullptr, 16, 0x55, 0},
    {0, 130, 82, 212, 100, "edit mesh.", 4, 0, EDIT_NAMES, 17, 0x56, 0},
    {0xFFFF, 0, 0, 0, 0, "", 0, 0, nullptr, 0, 0, 0},
};

}  // namespace

PanelItem PanelItems[PANEL_ITEM_COUNT + 1];
uint16_t PendingCommand = 0;
uint32_t ControlPanel[PANEL_WIDTH * PANEL_HEIGHT];

void reset_panel() {
    std::memcpy(PanelItems, INITIAL_ITEMS, sizeof(PanelItems));
    PendingCommand = 0;
}

namespace {
// The table starts with its initial values before anything reads it.
struct PanelInit {
    PanelInit() { reset_panel(); }
} panel_init;
}  // namespace
