/*
 * Holds two texts, a message that expires and a standing one, and prints one of them per call of
 * draw_status_line. The setters store text and length; drawing picks between them, drops an
 * expired message and uses the printed length kept from the previous call to black out leftovers.
 */
#include "shell/status_line.h"

#include <cstring>

#include "pipeline/view.h"
#include "shell/platform/platform.h"

StatusLineRecord StatusLine = {};

namespace {

// The buffer must hold STATUS_TEXT_SIZE bytes; a text of 300 characters is cut to 255 so the zero
// still fits.
int copy_text(char* to, const char* text) {
    const size_t length = std::strlen(text);
    const int kept = int(length < STATUS_TEXT_SIZE - 1 ? length : STATUS_TEXT_SIZE - 1);
    std::memcpy(to, text, size_t(kept));
    to[kept] = '\0';
    return kept;
}

void black_out(int from_character, int to_character) {
    platform_fill_black(STATUS_LINE_X + from_character * STATUS_GLYPH_WIDTH, 0,
                        STATUS_LINE_X + to_character * STATUS_GLYPH_WIDTH, TITLE_STRIP_HEIGHT);
}

}  // namespace

void show_status(const char* text) {
    StatusLine.length = copy_text(StatusLine.text, text);
    StatusLine.shown_at_ms = platform_clock_ms();
    StatusLine.showing = true;
}

void set_status_standing(const char* text) {
    StatusLine.standing_length = copy_text(StatusLine.standing, text);
}

int status_line_capacity() {
    // Negative when the view ends left of the line's start, hence the floor at 0; 83 pixels of
    // room give 10 characters.
    const int room = (RenderWidth - STATUS_LINE_X) / STATUS_GLYPH_WIDTH;
    return room > 0 ? room : 0;
}

void draw_status_line() {
    const int capacity = status_line_capacity();
    bool expired = false;
    if (StatusLine.showing && platform_clock_ms() - StatusLine.shown_at_ms >= STATUS_SHOW_MS) {
        StatusLine.showing = false;
        expired = true;
    }
    const char* text = StatusLine.showing ? StatusLine.text : StatusLine.standing;
    int length = StatusLine.showing ? StatusLine.length : StatusLine.standing_length;
    if (length > capacity) length = capacity;
    if (length == 0) {
        // Nothing to show: the whole area goes black once.
        if ((expired || StatusLine.printed_length > 0) && capacity > 0) black_out(0, capacity);
        StatusLine.printed_length = 0;
        return;
    }
    // Going from 40 characters to 25 blacks out columns 25 to 39.
    if (length < StatusLine.printed_length) black_out(length, StatusLine.printed_length);
    platform_print_text(STATUS_LINE_X, STATUS_LINE_Y, text, length);
    StatusLine.printed_length = length;
}

unsigned status_line_ms_until_change() {
    if (!StatusLine.showing) return STATUS_NO_CHANGE;
    const uint64_t age = platform_clock_ms() - StatusLine.shown_at_ms;
    // Same limit as in draw_status_line, so at 0 the next draw drops the message; an age of 1500
    // gives 2500.
    return age >= STATUS_SHOW_MS ? 0u : unsigned(STATUS_SHOW_MS - age);
}

void clear_status_line() {
    StatusLine = StatusLineRecord{};
}
