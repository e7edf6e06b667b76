// The status line: one short text in the title strip, right of the draw
// model's name. A message (show_status) holds it for a few seconds; while no
// message is showing, the standing text (the timings) holds it, if there is
// one. Every message to the user that is not one of the fixed message boxes
// goes through show_status.
#pragma once

#include <cstdint>

#include "pipeline/draw_models.h"
#include "shell/shell.h"

// Printed text is 8 pixels per character.
constexpr int STATUS_GLYPH_WIDTH = 8;
// Clear of the name (always DRAW_MODEL_NAME_LENGTH characters) by three characters.
constexpr int STATUS_LINE_X = TITLE_TEXT_X + DRAW_MODEL_NAME_LENGTH * STATUS_GLYPH_WIDTH + 24;
constexpr int STATUS_LINE_Y = TITLE_TEXT_Y;
constexpr uint64_t STATUS_SHOW_MS = 4000;
// Longest text kept, terminating zero included; longer ones are cut.
constexpr int STATUS_TEXT_SIZE = 256;
// What status_line_ms_until_change answers when only an event can change the line.
constexpr unsigned STATUS_NO_CHANGE = 0xFFFFFFFFu;

struct StatusLineRecord {
    char text[STATUS_TEXT_SIZE];
    int length;
    uint64_t shown_at_ms;  // platform_clock_ms when the message arrived
    bool showing;
    char standing[STATUS_TEXT_SIZE];  // shown whenever no message is; empty = none
    int standing_length;
    int printed_length;  // characters the window shows now, so a shorter text can black out the rest
};
extern StatusLineRecord StatusLine;

// Shows text from now for STATUS_SHOW_MS, replacing any message shown.
void show_status(const char* text);
// Replaces the standing text ("" for none); shown from the next frame on
// unless a message holds the line.
void set_status_standing(const char* text);
// How many whole characters fit between STATUS_LINE_X and the view's right edge.
int status_line_capacity();
// Every frame, after the name: prints the message or, once it has expired
// (it is then forgotten), the standing text, cut to the capacity; where the
// window still shows more characters than that, their area is blacked out.
void draw_status_line();
// Milliseconds until the line changes by itself (the message expires);
// STATUS_NO_CHANGE when only a new text can change it.
unsigned status_line_ms_until_change();
// No message and no standing text (start-up, and tests).
void clear_status_line();
