/*
 * Turns the panel, key and mouse tables into numbered lines of text and prints the ones that fit
 * over the view. draw_key_overlay asks key_overlay_line for each index below
 * key_overlay_line_count, so those two must agree on which tables there are and how long each is.
 * Nothing is cached: the text is built from the tables again on every drawn frame.
 */
#include "shell/key_overlay.h"

#include <cstdio>
#include <cstring>

#include "pipeline/view.h"
#include "shell/keys.h"
#include "shell/panel.h"
#include "shell/platform/platform.h"
#include "shell/shell.h"
#include "shell/status_line.h"

bool KeyOverlayOn = false;

namespace {

// The label without its padding.
int label_length(const char* label) {
    int length = int(std::strlen(label));
    while (length > 0 && label[length - 1] == ' ') --length;
    return length;
}

// "F12, keypad +" style: the item's key and its second key, if any.
void item_keys(const PanelItem& item, char* text, int size) {
    char first[16], second[16];
    key_name(item.key, first, sizeof first);
    if (item.alt_key == 0) {
        std::snprintf(text, size_t(size), "%s", first);
        return;
    }
    key_name(item.alt_key, second, sizeof second);
    std::snprintf(text, size_t(size), "%s, %s", first, second);
}

// The panel item's label and, where it has them, the names of its values.
void item_effect(const PanelItem& item, char* text, int size) {
    // snprintf returns the length the text would have had, so used can reach or pass size when the
    // label is cut. The loop condition then stops before size - used turns zero or negative, which
    // as a size_t would be a huge limit.
    int used = std::snprintf(text, size_t(size), "%.*s", label_length(item.label), item.label);
    if (!item.value_names) return;
    for (int v = 0; v < item.value_count && used > 0 && used < size; ++v) {
        const char* name = item.value_names[v];
        // Value names are four characters padded with spaces, so the trim starts from 4 rather
        // than from strlen.
        int n = 4;
        while (n > 0 && name[n - 1] == ' ') --n;
        used += std::snprintf(text + used, size_t(size - used), "%s%.*s", v == 0 ? ": " : ", ", n, name);
    }
}

}  // namespace

void toggle_key_overlay() {
    KeyOverlayOn = !KeyOverlayOn;
}

int key_overlay_line_count() {
    return PANEL_ITEM_COUNT + KEY_ACTION_COUNT + MOUSE_ACTION_COUNT;
}

// The index runs through the three tables in turn, and each subtraction makes it relative to the
// next one. With 17 panel items, i = 20 becomes 3 and gives the KEY_P entry; i = 24 becomes 7,
// then 1, the second mouse action. An index past the last table gives an empty string.
void key_overlay_line(int i, char* text, int size) {
    char keys[64], effect[160];
    if (i < PANEL_ITEM_COUNT) {
        item_keys(PanelItems[i], keys, sizeof keys);
        item_effect(PanelItems[i], effect, sizeof effect);
        std::snprintf(text, size_t(size), "%-*s %s", KEY_OVERLAY_KEY_COLUMN, keys, effect);
        return;
    }
    i -= PANEL_ITEM_COUNT;
    if (i < KEY_ACTION_COUNT) {
        key_name(KeyActions[i].key, keys, sizeof keys);
        std::snprintf(text, size_t(size), "%-*s %s", KEY_OVERLAY_KEY_COLUMN, keys, KeyActions[i].effect);
        return;
    }
    i -= KEY_ACTION_COUNT;
    if (i < MOUSE_ACTION_COUNT) {
        std::snprintf(text, size_t(size), "%s: %s", MouseActions[i].control, MouseActions[i].effect);
        return;
    }
    text[0] = '\0';
}

void draw_key_overlay() {
    if (!KeyOverlayOn) return;
    const int capacity = (RenderWidth - KEY_OVERLAY_X) / STATUS_GLYPH_WIDTH;
    if (capacity <= 0) return;
    const int lines = key_overlay_line_count();
    for (int i = 0; i < lines; ++i) {
        const int top = KEY_OVERLAY_Y + i * KEY_OVERLAY_LINE_HEIGHT;
        // Only whole lines are printed: at a RenderHeight of 240 the line with i = 13 ends at row
        // 232 and is the last. top counts from the view's own top edge, so the title strip is
        // added only when printing.
        if (top + KEY_OVERLAY_LINE_HEIGHT > RenderHeight) break;
        char line[256];
        key_overlay_line(i, line, sizeof line);
        int length = int(std::strlen(line));
        if (length > capacity) length = capacity;
        platform_print_text(KEY_OVERLAY_X, TITLE_STRIP_HEIGHT + top, line, length);
    }
}
