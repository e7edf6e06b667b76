// The window procedure: turns each window message into the system's actions,
// then executes the command the panel posted during it.
#pragma once

#include <cstdint>

#include "shell/platform/platform.h"

constexpr uint16_t KEY_X = 0x58;  // opens a raw texture

struct WindowPoint {
    int16_t x, y;
};

// Texture scrolling between messages; zero at start. (The profile drags keep
// their state with the profile input.)
extern bool ScrollActive;       // the right button is held: moves scroll the TextureMap
extern WindowPoint ScrollLast;  // window position of the last right press or scrolling move

// Puts the scrolling and the profile drags back to their start values.
void reset_input_state();

// Handles one message (never the quit request, which ends the frame loop),
// then runs dispatch_command.
void window_procedure(const PlatformEvent& event);
