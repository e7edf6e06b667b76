// Start-up, the frame loop and shutdown, and the window procedure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/platform/platform.h"

constexpr const char* WINDOW_CAPTION = "Tessaline SSE3";
constexpr int TITLE_STRIP_HEIGHT = 30;

constexpr const char* STARTUP_FAILED_TEXT = "Startup failed.";
constexpr const char* OBJECT_FILE_ERROR_TEXT = "Not an 3d object file or read error.";

constexpr uint16_t KEY_ESCAPE = 0x1B;

// The object file read at start-up: kept for the whole run so that the file
// object can be rebuilt from it later.
struct ObjectFileRecord {
    uint8_t* bytes;
    size_t size;
    bool is_3ds;  // the first two bytes, little-endian, are the main chunk's 0x4D4D
};
extern ObjectFileRecord ObjectFile;

// Takes over a file image (malloc'ed) as the ObjectFile and classifies it.
void set_object_file(uint8_t* bytes, size_t size);
// Count pass, allocation and load pass of the ObjectFile's reader. False (and
// the Mesh untouched) when the count pass rejects the image.
bool parse_object_file();

// The four per-pixel buffers for the current view size, zero-filled. False
// (and none held) if one cannot be had.
bool allocate_view_buffers();
void release_view_buffers();
// The lights and the maps built from them, as at start-up.
void build_initial_maps();

// The last message taken; its quit code is the program's exit code.
extern PlatformEvent LastMessage;

// Everything from the screen measurement to the first drawing of the panel.
// False when the program must end at once; ExitCode then holds its code.
bool start_up();
// Runs until the quit request arrives; returns its code.
int frame_loop();
// Releases what start-up allocated; returns the exit code.
int shut_down(int code);
// The whole program: start-up, frame loop, shutdown. Returns the exit code.
int run_tessaline();

// Copies the panel values a frame reads into the frame settings.
void sync_frame_settings();

void window_procedure(const PlatformEvent& event);
void dispatch_command();

extern int ExitCode;
