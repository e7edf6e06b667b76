// How much of the view the last frame drew: the covered pixels that the bench
// tool and the window's timings report, and the Mpixels per second they give.
#pragma once

#include <cstddef>

// Pixels that hold something drawn in the last frame: a depth other than the
// draw model's clear value or, unless the frame blurred the previous image
// (which leaves colour everywhere), a colour other than black. Reads the
// draw model and "mot. blur" from FrameSettings, so call it before they change.
size_t covered_pixels();
// Million covered pixels per second of a frame that took frame_ms.
double mpix_per_second(size_t covered, double frame_ms);
