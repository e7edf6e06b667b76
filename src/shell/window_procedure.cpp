#include "shell/window_procedure.h"

#include "editing/mesh_editor.h"
#include "maps/textures.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/commands.h"
#include "shell/keys.h"
#include "shell/panel.h"
#include "shell/profile_input.h"
#include "shell/shell.h"

bool ScrollActive = false;
WindowPoint ScrollLast = {0, 0};

namespace {

// The panel's keys from its item table, every other key from the key table.
void key_pressed(uint16_t key) {
    panel_key(key);
    key_action(key);
}

// Three independent steps: the editor, the panel, the profile.
void left_pressed(int16_t x, int16_t y) {
    const uint8_t edit_mode = panel_value(ITEM_EDIT_MESH);
    if (edit_mode != EDIT_OFF && x >= 0 && x < RenderWidth && y >= TITLE_STRIP_HEIGHT &&
        y < RenderHeight + TITLE_STRIP_HEIGHT) {
        edit_press(edit_mode, x, y - TITLE_STRIP_HEIGHT);
    }
    panel_press(x, y);
    profile_press(x, y);
}

// Four independent steps: scrolling, the edit drag, the profile drags.
void mouse_moved(int16_t x, int16_t y) {
    if (ScrollActive) {
        const int16_t dx = int16_t(ScrollLast.x - x), dy = int16_t(ScrollLast.y - y);
        ScrollLast = {x, y};
        scroll_texture(dx, dy);
    }
    if (drag_in_progress()) {
        // Unchecked: the frame shows the drag wherever the pointer goes.
        DragCurrent = {x, int16_t(y - TITLE_STRIP_HEIGHT)};
    }
    profile_move(x, y);
}

void left_released(int16_t x, int16_t y) {
    if (drag_in_progress()) {
        edit_release(panel_value(ITEM_EDIT_MESH), x, y - TITLE_STRIP_HEIGHT);
        clear_drag_state();
    }
    profile_release();
    panel_release(x, y);
}

}  // namespace

void reset_input_state() {
    ScrollActive = false;
    ScrollLast = {0, 0};
    reset_profile_input();
}

// The window system has no default handling our messages need: there is
// nothing to pass the mouse messages on to.
void window_procedure(const PlatformEvent& event) {
    switch (event.kind) {
        case EventKind::key_down:
            key_pressed(event.key);
            break;
        case EventKind::left_down:
            left_pressed(event.x, event.y);
            break;
        case EventKind::mouse_move:
            mouse_moved(event.x, event.y);
            break;
        case EventKind::left_up:
            left_released(event.x, event.y);
            break;
        case EventKind::right_down:
            ScrollActive = true;
            ScrollLast = {event.x, event.y};
            break;
        case EventKind::right_up:
            ScrollActive = false;
            break;
        case EventKind::window_destroyed:
            platform_post_quit(0);
            break;
        case EventKind::file_dropped:
            open_dropped_file(event.path);
            break;
        case EventKind::none:
        case EventKind::quit:
            // The frame loop ends at the quit request before it gets here.
            break;
    }
    dispatch_command();
}
