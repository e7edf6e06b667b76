// How much of the view the last frame drew: the covered pixels that the bench
// tool and the window's timings report, and the Mpixels per second they give;
// and the rows its triangles spanned.
#pragma once

#include <cstddef>

// Pixels that hold something drawn in the last frame: a depth other than the
// draw model's clear value or, unless the frame blurred the previous image
// (which leaves colour everywhere), a colour other than black. Reads the
// draw model and "mot. blur" from FrameSettings, so call it before they change.
size_t covered_pixels();
// The rows the triangle walk steps through for the last frame's faces: for
// every face it does not reject at once, the rows from its top vertex to the
// row above its bottom one, cut to the view. The bench's cost model takes
// them as its per-row term.
size_t scan_rows();
// Million covered pixels per second of a frame that took frame_ms.
double mpix_per_second(size_t covered, double frame_ms);
