// The status line: one short message in the title strip, right of the draw
// model's name, for a few seconds. Every message to the user that is not one
// of the fixed message boxes goes through show_status.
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
// Longest message kept, terminating zero included; longer ones are cut.
constexpr int STATUS_TEXT_SIZE = 256;

struct StatusLineRecord {
    char text[STATUS_TEXT_SIZE];
    int length;
    uint64_t shown_at_ms;  // platform_clock_ms when the message arrived
    bool showing;
};
extern StatusLineRecord StatusLine;

// Shows text from now for STATUS_SHOW_MS, replacing any message shown.
void show_status(const char* text);
// How many whole characters fit between STATUS_LINE_X and the view's right edge.
int status_line_capacity();
// Every frame, after the name: prints the message, cut to the capacity, or
// once it has expired blacks out its area and forgets it.
void draw_status_line();
// No message (start-up, and tests).
void clear_status_line();
