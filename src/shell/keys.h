// The keys that are not panel items' (the panel's keys stay in its item
// table): one entry each, read by the window procedure to act on a key and by
// the key overlay to list it, so the two cannot disagree. The mouse actions
// that the overlay lists are a table beside them.
#pragma once

#include <cstdint>

constexpr uint16_t KEY_G = 0x47;  // the gallery of every draw model
constexpr uint16_t KEY_H = 0x48;  // the key overlay
constexpr uint16_t KEY_M = 0x4D;  // the timings
constexpr uint16_t KEY_P = 0x50;  // a picture of the view

struct KeyAction {
    uint16_t key;        // virtual-key code
    const char* effect;  // as the overlay and the README say it
    void (*act)();
};
extern const KeyAction KeyActions[];
extern const int KEY_ACTION_COUNT;

struct MouseAction {
    const char* control;
    const char* effect;
};
extern const MouseAction MouseActions[];
extern const int MOUSE_ACTION_COUNT;

// Acts on a key that is not a panel item's: the first entry with that code;
// any other key does nothing here.
void key_action(uint16_t key);
// A key's name as printed on the keyboard: "F1", "Tab", "keypad +", "X", ...
// (at most 15 characters; "key 0x.." for a code no key of ours has).
void key_name(uint16_t key, char* text, int size);
