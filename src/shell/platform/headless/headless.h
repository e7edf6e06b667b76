// Controls of the headless window binding: what tests and the bench tool set
// before running the shell, and what they read back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform/platform.h"

struct ScriptedEvent {
    int wait_polls;  // how many "is a message waiting" polls answer no before this event is offered
    PlatformEvent event;
};

struct ShownImage {
    int x, y, width, height;
    uint64_t checksum;  // FNV-1a over the shown pixels, row by row
};

struct PrintedText {
    int x, y;
    std::string text;
};

struct DialogRequest {
    std::string start_folder;
    std::vector<std::string> filter_names, filter_patterns;
};

struct FilledRect {
    int left, top, right, bottom;
};

struct HeadlessRecord {
    bool window_open;
    int window_width, window_height;
    std::string caption;
    std::vector<ShownImage> shown;
    std::vector<PrintedText> printed;
    std::vector<std::string> message_boxes;
    std::vector<MessageStyle> message_box_styles;  // one per entry of message_boxes
    std::vector<DialogRequest> dialogs;
    std::vector<FilledRect> filled;
    std::vector<std::string> offered_files;  // platform_offer_file, in order
    int polls;   // calls of platform_message_waiting
    int waits;   // calls of platform_wait_message
    int sleeps;  // calls of platform_sleep
    int repaints;
    int allocations;
};

// Starts afresh: screen size, no script, nothing recorded, no failures planned.
// A 0 x 0 screen stands for no display at all.
void headless_reset(uint16_t screen_width, uint16_t screen_height);
void headless_script(const std::vector<ScriptedEvent>& events);
// Answers of the next open-file dialogs, in order; an empty string cancels,
// HEADLESS_DIALOG_UNAVAILABLE stands for a dialog that cannot be shown.
// With none left, a dialog is cancelled.
void headless_dialog_answers(const std::vector<std::string>& paths);
extern const char* const HEADLESS_DIALOG_UNAVAILABLE;
// The monotonic clock stands still unless moved: by a test, by every poll
// (step_per_poll, 0 by default), and by a wait that times out.
void headless_advance_clock(uint64_t milliseconds);
void headless_clock_step_per_poll(uint64_t milliseconds);
// The mouse button of release (left_up or right_up) is let go of at (x, y)
// while the next dialog or message box is open: when it closes, that
// release is the next message, as the desktop binding delivers it.
void headless_release_during_dialog(EventKind release, int16_t x, int16_t y);
// Makes allocation number n (1-based, counted since the reset) fail; 0 = none.
void headless_fail_allocation(int n);
// When the script is used up and nothing is queued for this many polls,
// the binding posts a quit request with code 99 itself, so a test without
// a scripted end cannot hang. 0 turns it off.
void headless_auto_quit_after(int polls);
// Keep a copy of the last image shown at each position (off by default).
void headless_keep_images(bool keep);
// The last image shown at (x, y) if kept, else empty; width and height out.
const std::vector<uint32_t>& headless_last_image(int x, int y, int* width, int* height);
// With recording off, only counters are updated (for long bench runs).
void headless_set_recording(bool on);
// False if a guard band around a zero-filled block now held, or around one
// released since the reset, has been written: something wrote outside a
// per-pixel buffer. (A reset keeps the blocks still held and their guards.)
bool headless_guards_intact();

extern HeadlessRecord Headless;

PlatformEvent key_event(uint16_t key);
PlatformEvent mouse_event(EventKind kind, int16_t x, int16_t y);
// A file dropped at (x, y); the path is kept until the next reset.
PlatformEvent drop_event(const std::string& path, int16_t x = 0, int16_t y = 0);
