/*
 * Draws solid lines as one horizontal run per row into the buffer that the global LineTarget
 * describes, which must be set first. Nothing here clips.
 */
#include "raster/simple_line.h"

#include <algorithm>

LineTargetRecord LineTarget = {nullptr, 0, 0, LINE_COLOR};

void fill_line_run(int32_t y, int32_t xa, int32_t xb) {
    const int32_t lo = std::min(xa, xb), hi = std::max(xa, xb);
    const int32_t count = hi == lo ? 1 : hi - lo;
    uint32_t* row = LineTarget.pixels + int64_t(y) * LineTarget.pitch;
    std::fill_n(row + lo, count, LineTarget.color);
}

void draw_simple_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (y0 == y1) {
        fill_line_run(y0, x0, x1);
        return;
    }
    int32_t xt = x0, yt = y0, xb = x1, yb = y1;
    if (y1 < y0) {
        xt = x1, yt = y1, xb = x0, yb = y0;
    }
    const int32_t rows = yb - yt + 1;
    const int32_t slope = int32_t(int64_t(xb - xt) * 65536 / rows);
    // x in 16.16, starting just under half a pixel in. From (0, 0) to (9, 2) the slope is 3.0 and
    // the runs are 0..2, 3..5 and 6..8, leaving x = 9 undrawn.
    uint32_t acc = uint32_t(xt) * 65536u + 32767u;
    for (int32_t y = yt; y <= yb; ++y) {
        const uint32_t next = acc + uint32_t(slope);
        fill_line_run(y, int32_t(acc >> 16), int32_t(next >> 16));
        acc = next;
    }
}

void draw_box_outline(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Horizontal runs omit x = right; the right edge's vertical line fills both corners.
    draw_simple_line(right, bottom, left, bottom);
    draw_simple_line(right, bottom, right, top);
    draw_simple_line(right, top, left, top);
    draw_simple_line(left, bottom, left, top);
}
