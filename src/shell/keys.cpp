/*
 * Binds the keys outside the panel to functions, describes the mouse actions, and turns key codes
 * into names. One KeyActions row serves both uses: key_action calls its function, and the overlay
 * prints its effect beside the name from key_name. The MouseActions rows are text only, so
 * changing one changes no behaviour.
 */
#include "shell/keys.h"

#include <cstdio>
#include <iterator>

#include "shell/key_overlay.h"
#include "shell/pictures.h"
#include "shell/raw_texture.h"
#include "shell/shell.h"
#include "shell/timings.h"
#include "shell/window_procedure.h"

namespace {

// The table holds functions without parameters, so this wrapper supplies the exit code 0.
void quit() {
    platform_post_quit(0);
}

}  // namespace

// Row order is the order in the overlay. A new row is enough to make a key work and be listed, but
// a code that key_name has no branch for is shown as a hex number.
const KeyAction KeyActions[] = {
    {KEY_X, "open a raw 512 x 512 texture", load_raw_texture},
    {KEY_ESCAPE, "quit", quit},
    {KEY_M, "timings on / off in the title strip", toggle_timings},
    {KEY_P, "picture of the view: tessaline-NNNN.png", write_view_picture},
    {KEY_G, "gallery of all draw models: tessaline-gallery-NNNN.png", write_gallery_picture},
    {KEY_H, "this overlay on / off", toggle_key_overlay},
};
// Taken from the array itself, so it follows added rows; other files see the array without its
// size.
const int KEY_ACTION_COUNT = int(std::size(KeyActions));

const MouseAction MouseActions[] = {
    {"left click on a panel button", "as its key, on release over the pressed button"},
    {"left drag in the view, edit mesh. on", "drags the vertex, face or edge under a marker"},
    {"left drag in the profile editor", "moves a control point or an axis handle"},
    {"left drag elsewhere, procedural object", "turns the current profile segment"},
    {"right drag anywhere", "scrolls the texture"},
};
const int MOUSE_ACTION_COUNT = int(std::size(MouseActions));

void key_action(uint16_t key) {
    for (const KeyAction& action : KeyActions) {
        if (action.key == key) {
            action.act();
            return;
        }
    }
}

// Codes 0x70 to 0x7B are the function keys: 0x70 - 0x6F = 1 gives "F1", and 0x7B gives "F12".
// Letter and digit codes equal their ASCII characters and are printed directly.
void key_name(uint16_t key, char* text, int size) {
    if (key >= 0x70 && key <= 0x7B) {
        std::snprintf(text, size_t(size), "F%d", key - 0x6F);
    } else if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        std::snprintf(text, size_t(size), "%c", char(key));
    } else if (key == 0x09) {
        std::snprintf(text, size_t(size), "Tab");
    } else if (key == 0x20) {
        std::snprintf(text, size_t(size), "Space");
    } else if (key == 0x1B) {
        std::snprintf(text, size_t(size), "Escape");
    } else if (key == 0x6B) {
        std::snprintf(text, size_t(size), "keypad +");
    } else if (key == 0x6D) {
        std::snprintf(text, size_t(size), "keypad -");
    } else {
        std::snprintf(text, size_t(size), "key 0x%02X", unsigned(key));
    }
}
