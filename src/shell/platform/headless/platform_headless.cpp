// Headless window binding: scripted events, recorded output. No window system.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "shell/platform/headless/headless.h"

// The platform functions write here as they are called. headless_reset replaces the whole record,
// which also restarts the allocation count that headless_fail_allocation relies on.
HeadlessRecord Headless;

namespace {

uint16_t screen_w = 1920, screen_h = 1080;
std::vector<ScriptedEvent> script;
size_t script_next = 0;
// Polls that script[script_next] must still answer with no; reloaded whenever script_next moves
// on.
int script_wait = 0;
// Messages queued outside the script: quit requests and releases from dialogs. They are taken
// ahead of the script's events.
std::deque<PlatformEvent> posted;
// Releases of buttons let go of while the next dialog or box is open.
std::vector<PlatformEvent> releases_during_dialog;
std::deque<std::string> dialog_answers;
int fail_at = 0;
int auto_quit_polls = 100000;
int idle_polls = 0;
bool keep_images = false;
bool recording = true;
uint64_t clock_ms = 0;
uint64_t clock_step = 0;
std::deque<std::string> dropped_paths;
std::map<std::pair<int, int>, std::vector<uint32_t>> kept;
std::map<std::pair<int, int>, std::pair<int, int>> kept_size;
// Has static lifetime because headless_last_image returns a reference to it when nothing was kept.
const std::vector<uint32_t> no_image;

// Every zero-filled block sits between two guard bands of a known pattern, so
// a write just before or past a per-pixel buffer shows even in a build
// without sanitizers. 64 bytes keep the block as aligned as calloc's.
constexpr size_t GUARD_BYTES = 64;
// Must not be zero: a stray write of zeros would then look the same as an untouched band.
constexpr unsigned char GUARD_PATTERN = 0xA5;
std::map<unsigned char*, size_t> live_blocks;  // block handed out -> its size
int damaged_releases = 0;

bool guard_intact(const unsigned char* band) {
    for (size_t i = 0; i < GUARD_BYTES; ++i) {
        if (band[i] != GUARD_PATTERN) return false;
    }
    return true;
}

// The rear band starts directly at block + bytes with no padding, so even a write one byte past
// the end changes it.
bool block_guards_intact(const unsigned char* block, size_t bytes) {
    return guard_intact(block - GUARD_BYTES) && guard_intact(block + bytes);
}

// Hashes the bytes of each row's visible pixels. pitch counts pixels, not bytes, and the gap
// between width and pitch is left out, so equal pictures with different pitches get equal
// checksums.
uint64_t fnv1a(const uint32_t* pixels, int width, int height, int pitch) {
    uint64_t h = 1469598103934665603ull;
    for (int r = 0; r < height; ++r) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pixels + size_t(r) * pitch);
        for (size_t i = 0; i < size_t(width) * 4; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    return h;
}

// Each call while an event is pending uses up one of its waits: with wait_polls 2, two calls
// answer false and the third true. After that it stays true until the event is taken.
bool script_event_ready() {
    if (script_next >= script.size()) {
        return false;
    }
    if (script_wait > 0) {
        --script_wait;
        return false;
    }
    return true;
}

}  // namespace

// Dropping dropped_paths frees the strings that earlier drop events point to, so build drop events
// after the reset, not before. live_blocks is left alone because platform_release must still
// recognise blocks allocated earlier.
void headless_reset(uint16_t screen_width, uint16_t screen_height) {
    screen_w = screen_width;
    screen_h = screen_height;
    script.clear();
    script_next = 0;
    script_wait = 0;
    posted.clear();
    releases_during_dialog.clear();
    dialog_answers.clear();
    fail_at = 0;
    auto_quit_polls = 100000;
    idle_polls = 0;
    keep_images = false;
    recording = true;
    kept.clear();
    kept_size.clear();
    damaged_releases = 0;
    clock_ms = 0;
    clock_step = 0;
    dropped_paths.clear();
    Headless = HeadlessRecord{};
}

// Replaces the script, including events not yet taken, but leaves posted messages queued. The
// first event's wait is loaded here, later ones by platform_take_message.
void headless_script(const std::vector<ScriptedEvent>& events) {
    script = events;
    script_next = 0;
    script_wait = script.empty() ? 0 : script[0].wait_polls;
}

void headless_dialog_answers(const std::vector<std::string>& paths) {
    dialog_answers.assign(paths.begin(), paths.end());
}

const char* const HEADLESS_DIALOG_UNAVAILABLE = "\x01 no dialog";

void headless_advance_clock(uint64_t milliseconds) {
    clock_ms += milliseconds;
}
void headless_clock_step_per_poll(uint64_t milliseconds) {
    clock_step = milliseconds;
}

void headless_release_during_dialog(EventKind release, int16_t x, int16_t y) {
    releases_during_dialog.push_back(PlatformEvent{release, 0, x, y, 0, nullptr});
}

// The number counts from the reset, not from this call: after four allocations, 5 makes the next
// one fail, while 4 or less has no effect. Only that single allocation fails; later ones succeed
// again.
void headless_fail_allocation(int n) {
    fail_at = n;
}
void headless_auto_quit_after(int polls) {
    auto_quit_polls = polls;
    idle_polls = 0;  // counted from now, not from an earlier run of the loop
}
void headless_keep_images(bool keep) {
    keep_images = keep;
}
void headless_set_recording(bool on) {
    recording = on;
}

// The reference points into the kept map, so showing another image at the same position changes
// what it refers to, and a reset ends its life.
const std::vector<uint32_t>& headless_last_image(int x, int y, int* width, int* height) {
    auto it = kept.find({x, y});
    if (it == kept.end()) {
        *width = *height = 0;
        return no_image;
    }
    *width = kept_size[{x, y}].first;
    *height = kept_size[{x, y}].second;
    return it->second;
}

PlatformEvent key_event(uint16_t key) {
    return PlatformEvent{EventKind::key_down, key, 0, 0, 0, nullptr};
}

PlatformEvent mouse_event(EventKind kind, int16_t x, int16_t y) {
    return PlatformEvent{kind, 0, x, y, 0, nullptr};
}

PlatformEvent drop_event(const std::string& path, int16_t x, int16_t y) {
    // A deque never moves its elements, so the pointer stays valid.
    dropped_paths.push_back(path);
    return PlatformEvent{EventKind::file_dropped, 0, x, y, 0, dropped_paths.back().c_str()};
}

bool platform_screen_size(uint16_t* width, uint16_t* height) {
    *width = screen_w;
    *height = screen_h;
    return screen_w != 0 || screen_h != 0;
}

bool platform_open_window(int client_width, int client_height, const char* caption) {
    Headless.window_open = true;
    Headless.window_width = client_width;
    Headless.window_height = client_height;
    Headless.caption = caption;
    return true;
}

// Layout is front guard, block, rear guard in a single calloc; the caller gets the address after
// the front guard. A planned failure still counts as an allocation, so the numbering of later ones
// does not shift.
void* platform_allocate_zeroed(size_t bytes) {
    ++Headless.allocations;
    if (fail_at != 0 && Headless.allocations == fail_at) {
        return nullptr;
    }
    unsigned char* base = static_cast<unsigned char*>(std::calloc(bytes + 2 * GUARD_BYTES, 1));
    if (!base) {
        return nullptr;
    }
    unsigned char* block = base + GUARD_BYTES;
    std::memset(base, GUARD_PATTERN, GUARD_BYTES);
    std::memset(block + bytes, GUARD_PATTERN, GUARD_BYTES);
    live_blocks[block] = bytes;
    return block;
}

void platform_release(void* block) {
    if (!block) {
        return;
    }
    unsigned char* const p = static_cast<unsigned char*>(block);
    const auto it = live_blocks.find(p);
    if (it == live_blocks.end()) {
        // Not one of ours: releasing it would corrupt the heap.
        std::abort();
    }
    // Checked before the memory is freed, since the bands go with it; the damage counter lets
    // headless_guards_intact report it later. Because the entry is erased next, releasing the same
    // block twice ends in the abort above.
    if (!block_guards_intact(p, it->second)) {
        ++damaged_releases;
    }
    live_blocks.erase(it);
    std::free(p - GUARD_BYTES);
}

bool headless_guards_intact() {
    if (damaged_releases != 0) {
        return false;
    }
    for (const auto& [block, bytes] : live_blocks) {
        if (!block_guards_intact(block, bytes)) return false;
    }
    return true;
}

void platform_show_image(const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    if (!recording) {
        return;
    }
    Headless.shown.push_back({x, y, width, height, fnv1a(pixels, width, height, pitch)});
    if (keep_images) {
        std::vector<uint32_t>& copy = kept[{x, y}];
        // The copy is packed without the pitch gap: with width 3 and pitch 5, row 1 is read from
        // pixel 5 and stored at pixel 3. Resizing also handles an image of another size at the
        // same position.
        copy.resize(size_t(width) * height);
        for (int r = 0; r < height; ++r) {
            std::memcpy(copy.data() + size_t(r) * width, pixels + size_t(r) * pitch, size_t(width) * 4);
        }
        kept_size[{x, y}] = {width, height};
    }
}

void platform_fill_black(int left, int top, int right, int bottom) {
    if (recording) {
        Headless.filled.push_back({left, top, right, bottom});
    }
}

void platform_print_text(int x, int y, const char* text, int length) {
    if (recording) {
        Headless.printed.push_back({x, y, std::string(text, size_t(length))});
    }
}

bool platform_message_waiting() {
    ++Headless.polls;
    clock_ms += clock_step;
    // While something is posted, the script is not asked, so its wait does not run down during
    // that poll.
    if (!posted.empty() || script_event_ready()) {
        idle_polls = 0;
        return true;
    }
    // Idle polls count only once the script is used up, so long waits inside a script never
    // trigger the quit.
    if (script_next >= script.size() && auto_quit_polls > 0 && ++idle_polls >= auto_quit_polls) {
        posted.push_back(PlatformEvent{EventKind::quit, 0, 0, 0, 99, nullptr});
        return true;
    }
    return false;
}

// Never blocks: either a message is at hand, or the clock jumps by the whole timeout at once.
bool platform_wait_message(unsigned timeout_ms) {
    ++Headless.waits;
    if (!posted.empty()) {
        return true;
    }
    if (script_next < script.size()) {
        // The next scripted event is what ends the wait, however many polls
        // it would have waited for.
        script_wait = 0;
        return true;
    }
    clock_ms += timeout_ms;
    // This counts as a poll too: it adds the step per poll to the clock and one idle poll, so a
    // loop that only waits still reaches the automatic quit.
    return platform_message_waiting();
}

uint64_t platform_clock_ms() {
    return clock_ms;
}

void platform_offer_file(const char* path) {
    if (recording) {
        Headless.offered_files.push_back(path);
    }
}

bool platform_take_message(PlatformEvent* event) {
    if (!posted.empty()) {
        *event = posted.front();
        posted.pop_front();
        return true;
    }
    // A scripted event can be taken only after its wait has run down through polls or was cleared
    // by platform_wait_message; taking earlier gives false.
    if (script_next < script.size() && script_wait == 0) {
        *event = script[script_next].event;
        ++script_next;
        // The next event's wait starts now, so waits are counted from the previous event's
        // removal, not from the start of the script.
        script_wait = script_next < script.size() ? script[script_next].wait_polls : 0;
        return true;
    }
    return false;
}

void platform_post_quit(int code) {
    posted.push_back(PlatformEvent{EventKind::quit, 0, 0, 0, code, nullptr});
}

namespace {

// As the desktop binding does after a modal: the releases come next, ahead
// of anything queued.
void deliver_releases_during_dialog() {
    // Walking backwards while pushing to the front keeps the order: releases A and B ahead of a
    // queued C come out as A, B, C.
    for (auto r = releases_during_dialog.rbegin(); r != releases_during_dialog.rend(); ++r) {
        posted.push_front(*r);
    }
    releases_during_dialog.clear();
}

}  // namespace

DialogResult platform_open_file_dialog(const char* start_folder, const FileFilter* filters, int filter_count,
                                       char* path, size_t path_size) {
    // Done before any return, so the releases arrive whether the dialog is answered, cancelled or
    // unavailable.
    deliver_releases_during_dialog();
    DialogRequest request;
    request.start_folder = start_folder ? start_folder : "";
    for (int i = 0; i < filter_count; ++i) {
        request.filter_names.push_back(filters[i].name);
        request.filter_patterns.push_back(filters[i].pattern);
    }
    Headless.dialogs.push_back(request);
    if (dialog_answers.empty()) {
        return DialogResult::cancelled;
    }
    std::string answer = dialog_answers.front();
    dialog_answers.pop_front();
    if (answer == HEADLESS_DIALOG_UNAVAILABLE) {
        return DialogResult::unavailable;
    }
    // The terminating zero needs room as well: with path_size 260, an answer of 259 characters
    // fits and one of 260 counts as cancelled. The answer is used up either way and path stays
    // untouched.
    if (answer.empty() || answer.size() + 1 > path_size) {
        return DialogResult::cancelled;
    }
    std::memcpy(path, answer.c_str(), answer.size() + 1);
    return DialogResult::chosen;
}

// Text and style are pushed together so that both lists share an index. Boxes and dialogs are
// recorded even with recording off.
void platform_message_box(const char* text, MessageStyle style) {
    Headless.message_boxes.push_back(text);
    Headless.message_box_styles.push_back(style);
    deliver_releases_during_dialog();
}
// Only counts the call; neither real time nor the scripted clock moves.
void platform_sleep(unsigned) {
    ++Headless.sleeps;
}
void platform_request_repaint() {
    ++Headless.repaints;
}
void platform_close_window() {
    Headless.window_open = false;
}
