/*
 * Collects render times in a ring and turns them into one line of text for the status line.
 * record_frame_timing stores each time, counts covered pixels on some frames and, when a refresh
 * is due, has the text rebuilt from the median, the loop's frame rate and the mesh size.
 */
#include "shell/timings.h"

#include <algorithm>
#include <cstdio>

#include "mesh/mesh.h"
#include "pipeline/coverage.h"
#include "shell/platform/platform.h"

TimingsRecord Timings = {};

namespace {

void refresh_text(uint64_t now) {
    const uint64_t elapsed = now - Timings.refreshed_at_ms;
    const double median = timings_median_ms();
    // Frames per second of the loop since the last refresh; none yet in the
    // very first frame after M.
    char fps[32] = "-";
    // 30 frames in 500 ms print as 60; the test also avoids dividing by zero.
    if (elapsed > 0) std::snprintf(fps, sizeof fps, "%.0f", double(Timings.frames_since_refresh) * 1000.0 / double(elapsed));
    std::snprintf(Timings.text, sizeof Timings.text, "%.2f ms  %s fps  %d vertices  %d faces  %zu px  %.1f Mpix/s",
                  median, fps, Mesh.vertex_count, Mesh.face_count, Timings.covered,
                  mpix_per_second(Timings.covered, median));
    set_status_standing(Timings.text);
    Timings.refreshed_at_ms = now;
    Timings.frames_since_refresh = 0;
}

}  // namespace

void toggle_timings() {
    if (Timings.on) {
        clear_timings();
        set_status_standing("");
        return;
    }
    // Must come before the next two lines, since it resets the whole record, the on flag included.
    clear_timings();
    Timings.on = true;
    Timings.refreshed_at_ms = platform_clock_ms();
}

void record_frame_timing(double render_ms) {
    if (!Timings.on) return;
    Timings.render_ms[Timings.next] = render_ms;
    Timings.next = (Timings.next + 1) % TIMING_FRAMES;
    if (Timings.recorded < TIMING_FRAMES) ++Timings.recorded;
    ++Timings.frames_since_refresh;
    // Zero after a clear, so frames 1, 17, 33 and so on are counted, and the first text already
    // has a count.
    if (Timings.frames_until_count == 0) {
        Timings.covered = covered_pixels();
        Timings.frames_until_count = TIMINGS_COUNT_EVERY;
    }
    --Timings.frames_until_count;
    const uint64_t now = platform_clock_ms();
    // The first frame after M fills the line at once; then twice a second.
    if (Timings.recorded == 1 || now - Timings.refreshed_at_ms >= TIMINGS_REFRESH_MS) refresh_text(now);
}

double timings_median_ms() {
    if (Timings.recorded == 0) return 0.0;
    // A copy, because sorting the ring itself would break the age order by which next overwrites
    // the oldest time.
    double sorted[TIMING_FRAMES];
    std::copy_n(Timings.render_ms, Timings.recorded, sorted);
    std::sort(sorted, sorted + Timings.recorded);
    const int n = Timings.recorded;
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

void clear_timings() {
    Timings = TimingsRecord{};
}
