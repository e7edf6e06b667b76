// The window's timings (M): how long render_frame takes, how fast the whole
// loop runs, the Mesh's size and what the frame covered, as the standing text
// of the status line, refreshed about twice a second while they are on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/status_line.h"

// The median is taken over this many of the latest frames.
constexpr int TIMING_FRAMES = 64;
constexpr uint64_t TIMINGS_REFRESH_MS = 500;
// Counting the covered pixels reads both view buffers once: at a 1520 x 980
// view about 0.5 to 1 ms, as long as a whole frame of a small object. So only
// every 16th frame is counted.
constexpr int TIMINGS_COUNT_EVERY = 16;

struct TimingsRecord {
    bool on;
    double render_ms[TIMING_FRAMES];  // a ring of the latest frames' render_frame times
    int recorded;                     // how many of render_ms hold a time, up to TIMING_FRAMES
    int next;                         // where the next time goes
    int frames_since_refresh;         // frames of the whole loop since refreshed_at_ms
    uint64_t refreshed_at_ms;         // platform_clock_ms of the last refresh (or of M)
    int frames_until_count;           // 0: the next frame's covered pixels are counted
    size_t covered;                   // covered pixels of the last counted frame
    char text[STATUS_TEXT_SIZE];      // the text last given to the status line
};
extern TimingsRecord Timings;

// M: on (from the next frame) or off (the status line's standing text goes).
void toggle_timings();
// After every render_frame while the timings are on: its time in ms. Counts
// the covered pixels when due (before anything else draws into the view) and
// refreshes the text when TIMINGS_REFRESH_MS have passed.
void record_frame_timing(double render_ms);
// The median of the recorded render_frame times; 0 with none.
double timings_median_ms();
// Off, nothing recorded (start-up, and tests).
void clear_timings();
