// The browser binding: one canvas of the window's client size, the page's
// own elements for the dialogs and message boxes (page.html), downloads for
// the files the program writes, and emscripten's HTML5 interface for keys
// and the mouse. The only file that includes emscripten's headers.
//
// The shell's loop and its modal steps block, as on the desktop. Built with
// Asyncify, every wait here (the frame's sleep, waiting for a message, a
// dialog, a box) unwinds to the browser and resumes where it stopped; only
// the functions on the way to a wait are rewritten for it, and the frame's
// pipeline and rasterizers are kept out of the rewrite (web.cmake).
#include "shell/platform/platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/panel_font.h"

namespace {

// Win32 virtual-key codes of the keys the desktop bindings report.
constexpr uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
                   VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                   VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                   VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
                   VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
                   VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
                   VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
                   VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// Keys by KeyboardEvent.code (where the key sits, as SDL's keypad and
// punctuation codes are); letters and digits are handled before the table.
struct KeyCode {
    const char* code;
    uint16_t key;
};
const KeyCode KEY_CODES[] = {
    {"Backspace", VK_BACK},      {"Tab", VK_TAB},
    {"Enter", VK_RETURN},        {"NumpadEnter", VK_RETURN},
    {"ShiftLeft", VK_SHIFT},     {"ShiftRight", VK_SHIFT},
    {"ControlLeft", VK_CONTROL}, {"ControlRight", VK_CONTROL},
    {"AltLeft", VK_MENU},        {"AltRight", VK_MENU},
    {"Pause", VK_PAUSE},         {"CapsLock", VK_CAPITAL},
    {"Escape", VK_ESCAPE},       {"Space", VK_SPACE},
    {"PageUp", VK_PRIOR},        {"PageDown", VK_NEXT},
    {"End", VK_END},             {"Home", VK_HOME},
    {"ArrowLeft", VK_LEFT},      {"ArrowUp", VK_UP},
    {"ArrowRight", VK_RIGHT},    {"ArrowDown", VK_DOWN},
    {"Insert", VK_INSERT},       {"Delete", VK_DELETE},
    {"NumpadMultiply", VK_MULTIPLY}, {"NumpadAdd", VK_ADD},
    {"NumpadSubtract", VK_SUBTRACT}, {"NumpadDecimal", VK_DECIMAL},
    {"NumpadDivide", VK_DIVIDE}, {"NumLock", VK_NUMLOCK},
    {"ScrollLock", VK_SCROLL},   {"Semicolon", VK_OEM_1},
    {"Equal", VK_OEM_PLUS},      {"Comma", VK_OEM_COMMA},
    {"Minus", VK_OEM_MINUS},     {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},         {"Backquote", VK_OEM_3},
    {"BracketLeft", VK_OEM_4},   {"Backslash", VK_OEM_5},
    {"BracketRight", VK_OEM_6},  {"Quote", VK_OEM_7},
};

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
// White ink on black paper, as the desktop prints the title strip (RGBA in memory).
constexpr uint32_t TEXT_INK = 0xFFFFFFFFu;
constexpr uint32_t TEXT_PAPER = 0xFF000000u;

// The queue of messages: enough for a burst of moves between two frames;
// past it the newest are dropped (a move is merged with the next anyway).
constexpr int QUEUE_SIZE = 1024;
PlatformEvent Queue[QUEUE_SIZE];
int QueueHead = 0, QueueCount = 0;
// The path of the last file_dropped message taken (valid until the next take).
std::string DroppedPath;

bool WindowOpen = false;
int CanvasWidth = 0, CanvasHeight = 0;
// The canvas as the page shows it, bytes red, green, blue, alpha: every image
// is converted into it once, and the page copies the changed rectangle out.
uint32_t* Canvas = nullptr;
// Whether the browser had its turn since the last poll of the queue: a frame
// that neither sleeps nor waits (while editing) still gives it one.
bool YieldedSinceLastPoll = false;
// The mouse buttons held over the canvas (bit 0 left, bit 1 right) and where
// the pointer was last: a button let go while a dialog or box had the page
// is released for the window afterwards.
unsigned ButtonsHeld = 0;
int16_t PointerX = 0, PointerY = 0;
// How long the byte-order conversion took, summed, and over how many pixels,
// and the program's own time between two turns of the browser for the last
// frames (page.html's tessalinePage.stats()).
double ConvertMs = 0.0;
double ConvertedPixels = 0.0;
constexpr int WORK_SAMPLES = 64;
double WorkMs[WORK_SAMPLES] = {};
int WorkCount = 0;
double ResumedAt = 0.0;

// clang-format off
EM_JS(void, page_open_canvas, (int width, int height, uint32_t* pixels), {
    tessalinePage.openCanvas(width, height, pixels);
});
EM_JS(void, page_put, (int x, int y, int width, int height), {
    tessalinePage.put(HEAPU8, x, y, width, height);
});
EM_JS(void, page_close_canvas, (), {
    tessalinePage.closeCanvas();
});
EM_JS(void, page_ended, (), {
    tessalinePage.ended();
});
EM_JS(int, page_inner_width, (), { return window.innerWidth; });
EM_JS(int, page_inner_height, (), { return window.innerHeight; });
EM_JS(void, page_show_dialog, (const char* samples, const char* accept, const char* folder), {
    tessalinePage.showDialog(UTF8ToString(samples), UTF8ToString(accept), UTF8ToString(folder));
});
// 0 while the dialog is open, 1 chosen (the path copied), 2 cancelled.
EM_JS(int, page_dialog_answer, (char* path, int path_size), {
    const answer = tessalinePage.takeAnswer();
    if (answer === null) return 0;
    if (answer === "" || lengthBytesUTF8(answer) >= path_size) return 2;
    stringToUTF8(answer, path, path_size);
    return 1;
});
EM_JS(void, page_show_message, (const char* text, int startup), {
    tessalinePage.showMessage(UTF8ToString(text), startup);
});
EM_JS(int, page_message_open, (), { return tessalinePage.messageOpen() ? 1 : 0; });
EM_JS(void, page_offer_file, (const char* path), {
    const name = UTF8ToString(path);
    try {
        tessalinePage.offerFile(name.split("/").pop(), FS.readFile(name));
    } catch (e) {
        // Gone or unreadable: nothing to offer.
    }
});
EM_JS(double, page_now_ms, (), { return performance.now(); });
// clang-format on

void enqueue(const PlatformEvent& event) {
    switch (event.kind) {
        case EventKind::left_down: ButtonsHeld |= 1u; break;
        case EventKind::left_up: ButtonsHeld &= ~1u; break;
        case EventKind::right_down: ButtonsHeld |= 2u; break;
        case EventKind::right_up: ButtonsHeld &= ~2u; break;
        default: break;
    }
    if (event.kind >= EventKind::left_down && event.kind <= EventKind::mouse_move) {
        PointerX = event.x;
        PointerY = event.y;
    }
    if (QueueCount == QUEUE_SIZE) return;
    Queue[(QueueHead + QueueCount) % QUEUE_SIZE] = event;
    ++QueueCount;
}

// The browser's turn: the page paints what was put, and its events arrive.
void give_the_browser_its_turn(unsigned milliseconds) {
    if (ResumedAt > 0.0) WorkMs[WorkCount++ % WORK_SAMPLES] = emscripten_get_now() - ResumedAt;
    emscripten_sleep(milliseconds);
    ResumedAt = emscripten_get_now();
    YieldedSinceLastPoll = true;
}

// After a dialog or a box: what was queued went to the page, not the
// program; the buttons still held over the canvas were let go over the page.
void after_modal() {
    QueueHead = QueueCount = 0;
    const unsigned held = ButtonsHeld;
    if (held & 1u) enqueue({EventKind::left_up, 0, PointerX, PointerY, 0, nullptr});
    if (held & 2u) enqueue({EventKind::right_up, 0, PointerX, PointerY, 0, nullptr});
    ResumedAt = 0.0;
}

uint16_t virtual_key(const EmscriptenKeyboardEvent& e) {
    const char* code = e.code;
    // "KeyA" .. "KeyZ" and "Digit0" .. "Digit9" by position; F1 .. F12; the keypad digits.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0) return uint16_t(code[3]);
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) {
        return uint16_t(code[5]);
    }
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int n = std::atoi(code + 1);
        if (n >= 1 && n <= 12) return uint16_t(VK_F1 + n - 1);
    }
    if (std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9' && code[7] == 0) {
        return uint16_t(VK_NUMPAD0 + (code[6] - '0'));
    }
    for (const KeyCode& k : KEY_CODES) {
        if (std::strcmp(k.code, code) == 0) return k.key;
    }
    return 0;
}

// Every key the program knows is the program's while the canvas has the
// focus: its default action (Tab's focus move, Space's scrolling, F1's help,
// F5's reload ...) is prevented wherever the browser lets a page do so.
EM_BOOL key_down(int, const EmscriptenKeyboardEvent* e, void*) {
    const uint16_t key = virtual_key(*e);
    if (key == 0) return EM_FALSE;
    enqueue({EventKind::key_down, key, 0, 0, 0, nullptr});
    return EM_TRUE;
}

EM_BOOL key_up(int, const EmscriptenKeyboardEvent* e, void*) {
    return virtual_key(*e) != 0 ? EM_TRUE : EM_FALSE;
}

int16_t clamp16(long v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Client coordinates are the canvas's: it sits at the page's top-left corner
// and the page does not scroll.
EM_BOOL mouse_button(int type, const EmscriptenMouseEvent* e, void*) {
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    EventKind kind;
    if (e->button == 0) {
        kind = down ? EventKind::left_down : EventKind::left_up;
    } else if (e->button == 2) {
        kind = down ? EventKind::right_down : EventKind::right_up;
    } else {
        return EM_FALSE;
    }
    enqueue({kind, 0, clamp16(e->targetX), clamp16(e->targetY), 0, nullptr});
    return EM_TRUE;
}

// Releases and moves are followed outside the canvas too, as the desktop
// window keeps the pointer during a drag.
EM_BOOL document_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!WindowOpen) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        enqueue({EventKind::mouse_move, 0, clamp16(e->clientX), clamp16(e->clientY), 0, nullptr});
        return EM_FALSE;
    }
    if (e->button != 0 && e->button != 2) return EM_FALSE;
    enqueue({e->button == 0 ? EventKind::left_up : EventKind::right_up, 0, clamp16(e->clientX), clamp16(e->clientY),
             0, nullptr});
    return EM_FALSE;
}

void listen() {
    emscripten_set_keydown_callback("#canvas", nullptr, EM_FALSE, key_down);
    emscripten_set_keyup_callback("#canvas", nullptr, EM_FALSE, key_up);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_FALSE, mouse_button);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, document_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, document_mouse);
}

void stop_listening() {
    emscripten_set_keydown_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
}

// Intersects [left, right) x [top, bottom) with the canvas; false if empty.
bool clip(int& left, int& top, int& right, int& bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > CanvasWidth) right = CanvasWidth;
    if (bottom > CanvasHeight) bottom = CanvasHeight;
    return left < right && top < bottom;
}

// Bytes blue, green, red, fourth to red, green, blue, opaque: one shuffle and
// one or per four pixels (WebAssembly's byte swizzle), the rest one by one.
void convert_row(const uint32_t* from, uint32_t* to, int count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_shuffle_epi8(p, order), opaque));
    }
    for (; i < count; ++i) {
        const uint32_t p = from[i];
        to[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
}

// Files in the start folder that one of the filters names by its
// extension ("*.3ds"), "\n"-separated, in name order: the page's buttons.
std::string listed_files(const char* folder, const FileFilter* filters, int filter_count) {
    std::string names;
    if (!folder || !*folder) return names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    std::string found[64];
    int count = 0;
    for (; !error && it != end && count < 64; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (int f = 0; f < filter_count; ++f) {
            const char* pattern = filters[f].pattern;
            if (std::strncmp(pattern, "*.", 2) != 0 || std::strcmp(pattern, "*.*") == 0) continue;
            const std::string ext = pattern + 1;
            if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
                found[count++] = name;
                break;
            }
        }
    }
    // Insertion sort: a handful of names.
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && found[j] < found[j - 1]; --j) std::swap(found[j], found[j - 1]);
    }
    for (int i = 0; i < count; ++i) {
        if (i) names += '\n';
        names += found[i];
    }
    return names;
}

// The file chooser's accept list: every extension the filters name.
std::string accepted_extensions(const FileFilter* filters, int filter_count) {
    std::string accept;
    for (int f = 0; f < filter_count; ++f) {
        const char* pattern = filters[f].pattern;
        if (std::strncmp(pattern, "*.", 2) != 0 || std::strcmp(pattern, "*.*") == 0) continue;
        if (accept.find(pattern + 1) != std::string::npos) continue;
        if (!accept.empty()) accept += ',';
        accept += pattern + 1;
    }
    return accept;
}

}  // namespace

extern "C" {
// A file dropped on the canvas, already written where path says (page.html).
EMSCRIPTEN_KEEPALIVE void tessaline_file_dropped(const char* path, int x, int y) {
    if (!WindowOpen || !path) return;
    // One dropped file at a time: a second drop before the first is taken
    // replaces its path.
    DroppedPath = path;
    enqueue({EventKind::file_dropped, 0, clamp16(x), clamp16(y), 0, nullptr});
}
// The byte-order conversion's cost so far: milliseconds and pixels.
EMSCRIPTEN_KEEPALIVE double tessaline_convert_ms() {
    return ConvertMs;
}
EMSCRIPTEN_KEEPALIVE double tessaline_converted_pixels() {
    return ConvertedPixels;
}
// The median of the program's time between two turns of the browser over the
// last 64 (a frame's work: render, show, convert), in milliseconds.
EMSCRIPTEN_KEEPALIVE double tessaline_frame_work_ms() {
    const int n = WorkCount < WORK_SAMPLES ? WorkCount : WORK_SAMPLES;
    if (n == 0) return 0.0;
    double sorted[WORK_SAMPLES];
    for (int i = 0; i < n; ++i) sorted[i] = WorkMs[i];
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
    }
    return sorted[n / 2];
}
}

bool platform_screen_size(uint16_t* width, uint16_t* height) {
    // The page's inner size less the title strip, so that the canvas
    // (screen height + 30 rows) fits without scrolling.
    const int w = page_inner_width(), h = page_inner_height() - 30;
    *width = uint16_t(w < 0 ? 0 : w > 65535 ? 65535 : w);
    *height = uint16_t(h < 0 ? 0 : h > 65535 ? 65535 : h);
    return true;
}

bool platform_open_window(int client_width, int client_height, const char*) {
    if (WindowOpen || client_width <= 0 || client_height <= 0) return false;
    Canvas = static_cast<uint32_t*>(std::calloc(size_t(client_width) * client_height, 4));
    if (!Canvas) return false;
    CanvasWidth = client_width;
    CanvasHeight = client_height;
    for (size_t i = 0; i < size_t(client_width) * client_height; ++i) Canvas[i] = TEXT_PAPER;
    page_open_canvas(client_width, client_height, Canvas);
    WindowOpen = true;
    QueueHead = QueueCount = 0;
    listen();
    return true;
}

void* platform_allocate_zeroed(size_t bytes) {
    return std::calloc(bytes, 1);
}

void platform_release(void* block) {
    std::free(block);
}

void platform_show_image(const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    if (!WindowOpen || !pixels || width <= 0 || height <= 0) return;
    int left = x, top = y, right = x + width, bottom = y + height;
    if (!clip(left, top, right, bottom)) return;
    const double start = page_now_ms();
    for (int row = top; row < bottom; ++row) {
        convert_row(pixels + ptrdiff_t(row - y) * pitch + (left - x), Canvas + ptrdiff_t(row) * CanvasWidth + left,
                    right - left);
    }
    ConvertMs += page_now_ms() - start;
    ConvertedPixels += double(right - left) * (bottom - top);
    page_put(left, top, right - left, bottom - top);
}

void platform_fill_black(int left, int top, int right, int bottom) {
    if (!WindowOpen || !clip(left, top, right, bottom)) return;
    for (int row = top; row < bottom; ++row) {
        uint32_t* p = Canvas + ptrdiff_t(row) * CanvasWidth;
        for (int col = left; col < right; ++col) p[col] = TEXT_PAPER;
    }
    page_put(left, top, right - left, bottom - top);
}

void platform_print_text(int x, int y, const char* text, int length) {
    if (!WindowOpen || !text || length <= 0) return;
    int left = x, top = y, right = x + length * GLYPH_WIDTH, bottom = y + GLYPH_HEIGHT;
    if (!clip(left, top, right, bottom)) return;
    for (int row = top; row < bottom; ++row) {
        uint32_t* p = Canvas + ptrdiff_t(row) * CanvasWidth;
        for (int col = left; col < right; ++col) {
            const int i = (col - x) / GLYPH_WIDTH, k = (col - x) % GLYPH_WIDTH;
            const uint8_t bits = panel_font_row(static_cast<unsigned char>(text[i]), row - y);
            p[col] = (bits >> k) & 1 ? TEXT_PAPER : TEXT_INK;
        }
    }
    page_put(left, top, right - left, bottom - top);
}

bool platform_message_waiting() {
    // A frame that neither slept nor waited gives the browser its turn here,
    // once per frame (the loop polls once per frame).
    if (!YieldedSinceLastPoll) give_the_browser_its_turn(0);
    YieldedSinceLastPoll = false;
    return QueueCount > 0;
}

bool platform_take_message(PlatformEvent* event) {
    if (QueueCount == 0) return false;
    *event = Queue[QueueHead];
    QueueHead = (QueueHead + 1) % QUEUE_SIZE;
    --QueueCount;
    // Like the Win32 queue, a run of mouse moves is one message: the latest position.
    while (event->kind == EventKind::mouse_move && QueueCount > 0 && Queue[QueueHead].kind == EventKind::mouse_move) {
        *event = Queue[QueueHead];
        QueueHead = (QueueHead + 1) % QUEUE_SIZE;
        --QueueCount;
    }
    if (event->kind == EventKind::file_dropped) event->path = DroppedPath.c_str();
    return true;
}

void platform_post_quit(int code) {
    enqueue({EventKind::quit, 0, 0, 0, code, nullptr});
}

DialogResult platform_open_file_dialog(const char* start_folder, const FileFilter* filters, int filter_count,
                                       char* path, size_t path_size) {
    if (!path || path_size == 0) return DialogResult::unavailable;
    const std::string samples = listed_files(start_folder, filters, filter_count);
    const std::string accept = accepted_extensions(filters, filter_count);
    page_show_dialog(samples.c_str(), accept.c_str(), start_folder ? start_folder : "");
    int answer = 0;
    while ((answer = page_dialog_answer(path, int(path_size > 4096 ? 4096 : path_size))) == 0) {
        give_the_browser_its_turn(20);
    }
    after_modal();
    return answer == 1 ? DialogResult::chosen : DialogResult::cancelled;
}

bool platform_wait_message(unsigned timeout_ms) {
    const double until = page_now_ms() + double(timeout_ms);
    for (;;) {
        if (QueueCount > 0) return true;
        const double left = until - page_now_ms();
        if (left <= 0) return false;
        // Woken at least every 20 ms to look at the queue: a still picture
        // then costs the page a few wake-ups a second, not frames.
        give_the_browser_its_turn(left < 20 ? unsigned(left) : 20u);
    }
}

uint64_t platform_clock_ms() {
    return uint64_t(emscripten_get_now());
}

void platform_message_box(const char* text, MessageStyle style) {
    page_show_message(text ? text : "", style == MessageStyle::startup_error ? 1 : 0);
    while (page_message_open()) give_the_browser_its_turn(20);
    after_modal();
    // "Startup failed." before a window was open: the program ends without
    // one to close, and the page says so now.
    if (style == MessageStyle::startup_error && !WindowOpen) page_ended();
}

void platform_sleep(unsigned milliseconds) {
    give_the_browser_its_turn(milliseconds);
}

void platform_offer_file(const char* path) {
    if (path && *path) page_offer_file(path);
}

void platform_request_repaint() {
    if (WindowOpen) page_put(0, 0, CanvasWidth, CanvasHeight);
}

void platform_close_window() {
    if (!WindowOpen) return;
    stop_listening();
    WindowOpen = false;
    page_close_canvas();
    std::free(Canvas);
    Canvas = nullptr;
    CanvasWidth = CanvasHeight = 0;
    QueueHead = QueueCount = 0;
}
