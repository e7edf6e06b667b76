/*
 * Turns clicks and keys into new item values and a pending command, and draws the panel that shows
 * them. A press only marks and highlights an item; the release over it, or a matching key, moves
 * its value on and sets PendingCommand, which dispatch_command later takes and clears. Drawing
 * goes into the ControlPanel image, which is then shown whole. Walks over PanelItems stop at the
 * record whose pressed field is TABLE_END, so that record must stay last.
 */
#include "shell/panel.h"

#include <cstring>

#include "pipeline/view.h"
#include "raster/simple_line.h"
#include "shell/panel_font.h"
#include "shell/platform/platform.h"

namespace {

const char ROTARY_NAMES[][5] = {"y   ", "x   ", "z   "};
const char BLUR_NAMES[][5] = {"on  ", "off "};
const char MAPPING_NAMES[][5] = {"p.xy", "p.xz", "p.yz", "sph."};
const char BUMP_NAMES[][5] = {"rand", "tex "};
const char TEXTURE_NAMES[][5] = {"str.", "xor ", "none"};
const char RUN_NAMES[][5] = {"stop", "run "};
const char OBJECT_NAMES[][5] = {"file", "hrt ", "tetr", "r.s.", "pipe", "r.sp"};
const char EDIT_NAMES[][5] = {"off ", "vert", "face", "edge"};

constexpr uint16_t TABLE_END = 0xFFFF;

// An item with value names needs value_count of them, since value indexes the list. Labels fit
// their boxes: 10 characters of 8 pixels, starting at left + 3, cover columns 5 to 84 in a box
// that ends at 85.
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
    {TABLE_END, 0, 0, 0, 0, "", 0, 0, nullptr, 0, 0, 0},
};

void target_control_panel() {
    LineTarget = {ControlPanel, PANEL_WIDTH, PANEL_HEIGHT, LINE_COLOR};
}

void show_control_panel() {
    platform_show_image(ControlPanel, PANEL_WIDTH, PANEL_HEIGHT, PANEL_WIDTH, ScreenWidth - PANEL_WIDTH, 0);
}

// The panel point of a window point if it lies in the panel's region. The
// region reaches one row below the image; no item lies there.
bool panel_point(int16_t x, int16_t y, int16_t* px, int16_t* py) {
    // On a screen 1920 wide the panel starts at 1520, so window x 1530 becomes panel x 10.
    const int16_t panel_left = int16_t(ScreenWidth - PANEL_WIDTH);
    if (x < panel_left || y > PANEL_HEIGHT) {
        return false;
    }
    *px = int16_t(x - panel_left);
    *py = y;
    return true;
}

// Null in the gaps between items: rows 2 to 20 belong to the first item and 22 to 40 to the
// second, so row 21 hits neither.
PanelItem* item_at(int16_t px, int16_t py) {
    for (PanelItem* item = PanelItems; item->pressed != TABLE_END; ++item) {
        if (point_in_rect(px, py, *item)) {
            return item;
        }
    }
    return nullptr;
}

void advance(PanelItem& item) {
    // Wraps to 0 after the last value: "run / stop" starts at 1 of 2, so (1 + 1) % 2 gives 0,
    // "stop". value_count must not be 0.
    item.value = uint8_t((item.value + 1) % item.value_count);
    // There is a single slot: another item advanced before dispatch_command runs replaces this
    // command.
    PendingCommand = item.command;
}

}  // namespace

PanelItem PanelItems[PANEL_ITEM_COUNT + 1];
uint16_t PendingCommand = 0;
uint32_t ControlPanel[PANEL_WIDTH * PANEL_HEIGHT];

void reset_panel() {
    // Copies the end record too, which the table walks need in order to stop.
    std::memcpy(PanelItems, INITIAL_ITEMS, sizeof(PanelItems));
    PendingCommand = 0;
}

void clear_control_panel() {
    std::memset(ControlPanel, 0, sizeof(ControlPanel));
}

void draw_panel_text(const char* text, int x, int y) {
    for (; *text; ++text, x += 8) {
        const unsigned char c = static_cast<unsigned char>(*text);
        for (int r = 0; r < 16; ++r) {
            const int py = y + r;
            if (py < 0 || py >= PANEL_HEIGHT) {
                continue;
            }
            const uint8_t bits = panel_font_row(c, r);
            for (int k = 0; k < 8; ++k) {
                const int px = x + k;
                // Only ink is written, so an old value name would show through a new one unless
                // the image is cleared first. The px limit keeps column 400 from landing at the
                // start of the next row.
                if (!((bits >> k) & 1) && px >= 0 && px < PANEL_WIDTH) {
                    ControlPanel[py * PANEL_WIDTH + px] = PANEL_TEXT_COLOR;
                }
            }
        }
    }
}

void draw_panel() {
    target_control_panel();
    for (const PanelItem* item = PanelItems; item->pressed != TABLE_END; ++item) {
        draw_box_outline(item->left, item->top, item->right, item->bottom);
        draw_panel_text(item->label, item->left + 3, item->top);
        if (item->value_names) {
            draw_panel_text(item->value_names[item->value], item->left + PANEL_VALUE_OFFSET, item->top);
        }
    }
    show_control_panel();
}

int point_in_rect(int16_t x, int16_t y, const PanelItem& rect) {
    return int16_t(rect.left) <= x && x <= int16_t(rect.right) && int16_t(rect.top) <= y && y <= int16_t(rect.bottom);
}

void panel_press(int16_t x, int16_t y) {
    int16_t px, py;
    // px and py are set only when panel_point returns true, and only then are they read.
    PanelItem* item = panel_point(x, y, &px, &py) ? item_at(px, py) : nullptr;
    if (!item) {
        return;
    }
    target_control_panel();
    // A second outline inside the item's own: columns 2 to 85 become 4 to 83. It stays in the
    // image until the next clear.
    draw_box_outline(item->left + 2, item->top + 2, item->right - 2, item->bottom - 2);
    item->pressed = 1;
    show_control_panel();
}

void panel_release(int16_t x, int16_t y) {
    int16_t px, py;
    PanelItem* item = panel_point(x, y, &px, &py) ? item_at(px, py) : nullptr;
    if (item && item->pressed == 1) {
        item->pressed = 0;
        advance(*item);
    }
    // Comes after advance so that the new value name is the one drawn.
    clear_control_panel();
    draw_panel();
}

void panel_key(uint16_t code) {
    if (code == 0) {
        return;  // no real key has code 0, so an empty alt_key never matches
    }
    for (PanelItem* item = PanelItems; item->pressed != TABLE_END; ++item) {
        if (item->key == code || item->alt_key == code) {
            advance(*item);
            clear_control_panel();
            draw_panel();
            return;
        }
    }
}

namespace {
// The table starts with its initial values before anything reads it.
struct PanelInit {
    PanelInit() { reset_panel(); }
} panel_init;
}  // namespace
