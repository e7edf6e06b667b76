#include "shell/status_line.h"

#include <cstring>

#include "pipeline/view.h"
#include "shell/platform/platform.h"

StatusLineRecord StatusLine = {};

void show_status(const char* text) {
    const size_t length = std::strlen(text);
    StatusLine.length = int(length < STATUS_TEXT_SIZE - 1 ? length : STATUS_TEXT_SIZE - 1);
    std::memcpy(StatusLine.text, text, size_t(StatusLine.length));
    StatusLine.text[StatusLine.length] = '\0';
    StatusLine.shown_at_ms = platform_clock_ms();
    StatusLine.showing = true;
}

int status_line_capacity() {
    const int room = (RenderWidth - STATUS_LINE_X) / STATUS_GLYPH_WIDTH;
    return room > 0 ? room : 0;
}

void draw_status_line() {
    if (!StatusLine.showing) {
        return;
    }
    const int capacity = status_line_capacity();
    if (platform_clock_ms() - StatusLine.shown_at_ms >= STATUS_SHOW_MS) {
        StatusLine.showing = false;
        if (capacity > 0) {
            platform_fill_black(STATUS_LINE_X, 0, STATUS_LINE_X + capacity * STATUS_GLYPH_WIDTH, TITLE_STRIP_HEIGHT);
        }
        return;
    }
    const int length = StatusLine.length < capacity ? StatusLine.length : capacity;
    if (length > 0) {
        platform_print_text(STATUS_LINE_X, STATUS_LINE_Y, StatusLine.text, length);
    }
}

void clear_status_line() {
    StatusLine = StatusLineRecord{};
}
