// The key overlay (H): every key and mouse action, listed from the panel's
// item table, the key table and the mouse-action table, printed over the
// shown view every frame while it is on. It is never drawn into the
// ColorBuffer and changes no state but its own flag; the next frame's image
// covers it once it is off.
#pragma once

constexpr int KEY_OVERLAY_X = 8;   // from the view's left edge
constexpr int KEY_OVERLAY_Y = 8;   // from the view's top edge
constexpr int KEY_OVERLAY_LINE_HEIGHT = 16;
// Characters for the key column (the widest is "F3, keypad +").
constexpr int KEY_OVERLAY_KEY_COLUMN = 14;

extern bool KeyOverlayOn;

void toggle_key_overlay();
// How many lines the overlay has: the panel items, the other keys, the mouse actions.
int key_overlay_line_count();
// Line i of the overlay, zero-terminated, at most size - 1 characters.
void key_overlay_line(int i, char* text, int size);
// Every frame after the view is shown: prints the lines that fit in the view,
// each cut at its right edge. Nothing while the overlay is off.
void draw_key_overlay();
