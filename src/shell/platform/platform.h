// The window-system interface: exactly the duties the shell needs, as free
// functions. Each binding (sdl/ for the desktop window, headless/ for tests
// and the bench tool, and one per further platform) implements all of them;
// one is chosen at link time.
// All positions are client coordinates of the one window, origin top-left.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EventKind : uint8_t {
    none,
    key_down,  // key: a Win32-style virtual-key code (F1 = 0x70, Tab = 0x09, 'A' = 0x41 ...)
    left_down,
    left_up,
    right_down,
    right_up,
    mouse_move,
    window_destroyed,  // the user closed the window
    quit,              // the quit request; quit_code is the program's exit code
    file_dropped,      // a file dropped on the window; path names it, x and y where it landed
};

struct PlatformEvent {
    EventKind kind;
    uint16_t key;
    int16_t x, y;
    int32_t quit_code;
    // file_dropped only: zero-terminated, owned by the binding, valid until the next take.
    const char* path;
};

struct FileFilter {
    const char* name;     // shown to the user, e.g. "3ds objects (*.3ds)"
    const char* pattern;  // e.g. "*.3ds"
};

// Size of the primary screen in pixels. False when there is no display to
// show a window on; the binding has then told the user on standard error.
bool platform_screen_size(uint16_t* width, uint16_t* height);
// Opens the one window with the given client size and caption; false if it cannot be made.
bool platform_open_window(int client_width, int client_height, const char* caption);
// Zero-filled memory for the per-pixel buffers; null on failure.
void* platform_allocate_zeroed(size_t bytes);
void platform_release(void* block);
// Copies a 32-bit top-down image (bytes blue, green, red, fourth) 1:1 to (x, y):
// width x height pixels, rows pitch pixels apart.
void platform_show_image(const uint32_t* pixels, int width, int height, int pitch, int x, int y);
// Fills the inclusive-exclusive client rectangle [left, right) x [top, bottom) with black.
void platform_fill_black(int left, int top, int right, int bottom);
// Prints one line of length characters with its top-left corner at (x, y).
void platform_print_text(int x, int y, const char* text, int length);
// True if a message is waiting; it stays queued.
bool platform_message_waiting();
// Takes the oldest message; false if there is none.
bool platform_take_message(PlatformEvent* event);
// Queues the quit request with an exit code.
void platform_post_quit(int code);
enum class DialogResult : uint8_t {
    chosen,       // path holds the file
    cancelled,    // the user closed the dialog without a file
    unavailable,  // no dialog could be shown (the binding has said why on standard error)
};
// Modal open-file dialog starting in start_folder, first filter preselected,
// with a zero-terminated path of at most path_size - 1 characters when chosen.
// Mouse buttons released while it was open reach the window procedure as
// releases afterwards; keys typed into it are not replayed.
DialogResult platform_open_file_dialog(const char* start_folder, const FileFilter* filters, int filter_count,
                                       char* path, size_t path_size);
// Blocks until a message is waiting or timeout_ms have passed; true if one is
// waiting (it stays queued). The frame loop passes up to 0xFFFFFFFF (about
// 49 days) when only a message can change the picture. While it waits the binding repaints what the
// window system exposed from the images last shown.
bool platform_wait_message(unsigned timeout_ms);
// Milliseconds of a monotonic clock with an arbitrary origin.
uint64_t platform_clock_ms();
// The two kinds of message box the program shows.
enum class MessageStyle : uint8_t {
    startup_error,  // no owner, no caption, the error icon ("Startup failed.")
    file_error,     // owned by the window, no caption, no icon (the two file messages)
};
// Modal message box with a fixed text in the given style.
void platform_message_box(const char* text, MessageStyle style);
void platform_sleep(unsigned milliseconds);
// The program has just written this file in the current directory. Where
// written files do not stay with the user (the browser) the binding offers
// it as a download; elsewhere this does nothing.
void platform_offer_file(const char* path);
// Asks for the window to be repainted after a dialog covered it.
void platform_request_repaint();
void platform_close_window();
