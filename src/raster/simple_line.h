// Single-color lines without depth: the simple-line draw model, rectangle
// outlines over the view and the lines of the profile editor.
#pragma once

#include <cstdint>

// Pure green, the only color simple lines are drawn in.
constexpr uint32_t LINE_COLOR = 0x0000FF00;

struct LineTargetRecord {
    uint32_t* pixels;
    int32_t pitch;   // pixels per row
    int32_t height;  // rows; drawing never reaches below it
    uint32_t color;
};
// Set by the caller before drawing.
extern LineTargetRecord LineTarget;

// Fills pixels min(xa, xb) .. max(xa, xb) - 1 of row y (one pixel when equal).
void fill_line_run(int32_t y, int32_t xa, int32_t xb);
// Endpoints must lie inside the target; callers guarantee it.
void draw_simple_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The one-pixel outline of the inclusive rectangle, in four lines.
void draw_box_outline(int32_t left, int32_t top, int32_t right, int32_t bottom);
