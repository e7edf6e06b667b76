// Start-up, the frame loop and shutdown.
#pragma once

#include <cstdint>

#include "shell/platform/platform.h"

constexpr const char* WINDOW_CAPTION = "Tessaline SSE3";
constexpr int TITLE_STRIP_HEIGHT = 30;
// The title strip's text position.
constexpr int TITLE_TEXT_X = 10;
constexpr int TITLE_TEXT_Y = 10;

// Ends the program from any state.
constexpr uint16_t KEY_ESCAPE = 0x1B;

constexpr const char* STARTUP_FAILED_TEXT = "Startup failed.";
constexpr const char* OBJECT_FILE_ERROR_TEXT = "Not an 3d object file or read error.";

// The four per-pixel buffers for the current view size, zero-filled. False
// (and none held) if one cannot be had.
bool allocate_view_buffers();
void release_view_buffers();
// The lights and the maps built from them, as at start-up.
void build_initial_maps();

// Where the start-up object comes from.
enum class StartObject : uint8_t {
    dialog,  // the open-file dialog (the program)
    file,    // the file at StartUpPlan::path, read as after the dialog
    heart,   // the built-in objects, for the bench tool
    tetrahedron,
};

struct StartUpPlan {
    StartObject object;
    const char* path;  // for StartObject::file
    bool fixed_seed;   // RandomState := seed where start-up seeds the generator
    uint16_t seed;
};

// How long bringing the start-up object into canonical form took.
struct StartUpTimesRecord {
    double derived_geometry_ms;
};
extern StartUpTimesRecord StartUpTimes;

// Everything from the screen measurement to the first drawing of the panel,
// the one sequence the program and the bench tool share. False when the
// program must end at once; ExitCode then holds its code (0 after a cancelled
// dialog, 1 after a failure, which has been reported).
bool start_up_sequence(const StartUpPlan& plan);
// The program's start-up: the sequence with the open-file dialog.
bool start_up();
// Runs until the quit request arrives; returns its code. Every loop step
// draws a frame, then takes at most one message; while nothing but a message
// could change the picture (picture_is_still) it waits for one instead of
// going round again, waking early only when the status line's text expires.
int frame_loop();
// Rotation stopped (or editing on), motion blur off, no drag of any kind, no
// scrolling, timings off: the next frame would equal the last one.
bool picture_is_still();
// Releases what start-up allocated; returns the exit code.
int shut_down(int code);
// The whole program: start-up, frame loop, shutdown. Returns the exit code.
// With a path, that file is the start-up object instead of the dialog's.
int run_tessaline(const char* path = nullptr);

// Copies the panel values a frame reads into the frame settings.
void sync_frame_settings();

// The last message taken; its quit code is the program's exit code.
extern PlatformEvent LastMessage;
extern int ExitCode;
