#include "shell/shell.h"

#include <chrono>

#include "editing/mesh_editor.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "math/kernels.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/key_overlay.h"
#include "shell/object_file.h"
#include "shell/panel.h"
#include "shell/profile_input.h"
#include "shell/status_line.h"
#include "shell/timings.h"
#include "shell/window_procedure.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

PlatformEvent LastMessage = {};
StartUpTimesRecord StartUpTimes = {0.0};
int ExitCode = 0;

void release_view_buffers() {
    // A buffer allocated later may come back at the same address.
    invalidate_frame_clear();
    platform_release(ColorBuffer);
    platform_release(DepthBuffer);
    platform_release(PickBuffer);
    platform_release(ShadowBuffer);
    ColorBuffer = nullptr;
    DepthBuffer = nullptr;
    PickBuffer = nullptr;
    ShadowBuffer = nullptr;
}

bool allocate_view_buffers() {
    // New buffers hold zeros, not the clear values, wherever they lie.
    invalidate_frame_clear();
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    ColorBuffer = static_cast<uint32_t*>(platform_allocate_zeroed(pixels * 4));
    DepthBuffer = ColorBuffer ? static_cast<int32_t*>(platform_allocate_zeroed(pixels * 4)) : nullptr;
    PickBuffer = DepthBuffer ? static_cast<uint8_t*>(platform_allocate_zeroed(pixels * 6)) : nullptr;
    ShadowBuffer = PickBuffer ? static_cast<uint8_t*>(platform_allocate_zeroed(pixels)) : nullptr;
    if (!ShadowBuffer) {
        release_view_buffers();
        return false;
    }
    return true;
}

void build_initial_maps() {
    normalize_lights();
    build_environment_map();
    build_light_map();
}

namespace {

bool window_open = false;

// Ends start-up: releases what it took and closes the window.
bool end_start_up(int code) {
    release_view_buffers();
    if (window_open) {
        platform_close_window();
        window_open = false;
    }
    ExitCode = code;
    return false;
}

bool fail_start_up() {
    platform_message_box(STARTUP_FAILED_TEXT, MessageStyle::startup_error);
    return end_start_up(1);
}

// Start-up's object: chosen and read, then the matching reader's count pass,
// the allocation and its load pass. The built-in objects stand in for the
// file when the bench tool asks for them.
bool load_start_up_object(const StartUpPlan& plan) {
    switch (plan.object) {
        case StartObject::heart:
            load_heart();
            return true;
        case StartObject::tetrahedron:
            load_tetrahedron();
            return true;
        case StartObject::dialog:
            if (!open_object_file()) {
                return end_start_up(ExitCode);
            }
            break;
        case StartObject::file:
            if (!read_object_file(plan.path)) {
                report_object_refusal();
                return end_start_up(1);
            }
            break;
    }
    if (!parse_object_file()) {
        report_object_refusal();
        return end_start_up(1);
    }
    announce_simplification();
    return true;
}

}  // namespace

bool start_up_sequence(const StartUpPlan& plan) {
    ExitCode = 0;
    uint16_t width = 0, height = 0;
    if (!platform_screen_size(&width, &height)) {
        // No display: the binding has said so; there is nowhere to show a box.
        return end_start_up(1);
    }
    // A screen that leaves no view cannot be drawn on at all. This also sets
    // the initial ViewScale.
    if (!set_view_geometry(width, height)) {
        return fail_start_up();
    }
    if (!allocate_view_buffers()) {
        return fail_start_up();
    }
    if (!platform_open_window(ScreenWidth, ScreenHeight + TITLE_STRIP_HEIGHT, WINDOW_CAPTION)) {
        return fail_start_up();
    }
    window_open = true;

    reset_profile();  // the segment rotations to 0, the axis handles to their places
    clear_control_panel();
    clear_status_line();
    clear_timings();
    KeyOverlayOn = false;
    vec4_normalize(ShadowPlane);

    // The generator is seeded once; the control points are its first
    // consumer and the bump map its next, so a fixed seed fixes both.
    if (plan.fixed_seed) {
        RandomState = plan.seed;
    } else {
        seed_random();
    }
    place_control_points_from_random_state();

    if (!load_start_up_object(plan)) {
        return false;
    }
    const auto refresh_start = std::chrono::steady_clock::now();
    refresh_derived_geometry(panel_value(ITEM_TEXTURE_MAPPING));
    StartUpTimes.derived_geometry_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - refresh_start).count();

    build_initial_maps();
    // The bumps come before the stripes exist; from "rand" they do not read
    // the texture.
    build_bump_map(panel_value(ITEM_BUMPS));
    fill_texture_stripes();
    draw_panel();
    return true;
}

bool start_up() {
    return start_up_sequence({StartObject::dialog, nullptr, false, 0});
}

void sync_frame_settings() {
    FrameSettings.draw_model = panel_value(ITEM_DRAW_MODEL);
    FrameSettings.motion_blur = panel_value(ITEM_MOTION_BLUR);
    FrameSettings.current_object = panel_value(ITEM_CURRENT_OBJECT);
    // The outline follows the segment that "cur.segm." made current, which
    // only changes while a surface is shown, not the item's own value.
    FrameSettings.current_segment = CurrentSegment;
    FrameSettings.segment_vertex_count = segment_vertex_count;
}

namespace {

// Advances the counter "rotary" chooses; the other two keep their values.
void advance_rotation(int step) {
    int32_t* const COUNTERS[] = {&AngleY, &AngleX, &AngleZ};  // "y", "x", "z"
    int32_t& counter = *COUNTERS[panel_value(ITEM_ROTARY) % 3];
    counter = (counter + step) % 256;
}

}  // namespace

bool picture_is_still() {
    const bool turning = panel_value(ITEM_RUN_STOP) != 0 && panel_value(ITEM_EDIT_MESH) == EDIT_OFF;
    const bool blurring = panel_value(ITEM_MOTION_BLUR) == 0;
    const bool dragging = drag_in_progress() || PointDrag || SegmentDrag || ScrollActive;
    return !turning && !blurring && !dragging && !Timings.on;
}

int frame_loop() {
    for (;;) {
        sync_frame_settings();
        if (Timings.on) {
            const auto start = std::chrono::steady_clock::now();
            render_frame();
            record_frame_timing(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        } else {
            render_frame();
        }

        const uint8_t edit_mode = panel_value(ITEM_EDIT_MESH);
        const bool editing = edit_mode != EDIT_OFF;
        if (editing) {
            // Rebuilt from scratch so that a press always reads what was last shown.
            clear_pick_buffer();
            draw_edit_markers(edit_mode);
        }
        advance_rotation(editing ? 0 : panel_value(ITEM_RUN_STOP));

        platform_show_image(ColorBuffer, RenderWidth, RenderHeight, RenderWidth, 0, TITLE_STRIP_HEIGHT);
        draw_key_overlay();
        platform_show_image(ControlPanel, PANEL_WIDTH, PANEL_HEIGHT, PANEL_WIDTH, ScreenWidth - PANEL_WIDTH, 0);
        if (panel_value(ITEM_CURRENT_OBJECT) >= OBJECT_REVOLUTION) {
            draw_profile_editor();
            // Only the top 400 rows of the image exist and are shown.
            platform_show_image(ProfileEditor, PROFILE_EDITOR_SIZE, PROFILE_EDITOR_SIZE, PROFILE_EDITOR_SIZE,
                                profile_editor_left(), profile_editor_top());
        }
        const uint8_t model = panel_value(ITEM_DRAW_MODEL);
        platform_print_text(TITLE_TEXT_X, TITLE_TEXT_Y, DrawModels[model < DRAW_MODEL_COUNT ? model : 0].name,
                            DRAW_MODEL_NAME_LENGTH);
        draw_status_line();

        // While the next frame would show the same picture, the loop sleeps
        // until a message arrives or the status line changes by itself.
        const bool still = picture_is_still();
        if (!editing && !still) {
            platform_sleep(2);
        }
        const bool waiting =
            still ? platform_wait_message(status_line_ms_until_change()) : platform_message_waiting();
        if (waiting) {
            PlatformEvent event;
            if (platform_take_message(&event)) {
                LastMessage = event;
                if (event.kind == EventKind::quit) {
                    return event.quit_code;
                }
                window_procedure(event);
            }
        }
    }
}

int shut_down(int code) {
    invalidate_frame_clear();
    platform_release(ColorBuffer);
    ColorBuffer = nullptr;
    release_mesh_arrays();
    platform_close_window();
    window_open = false;
    // The other buffers go with the process; released here too so that the
    // in-process tests can start the program again.
    release_view_buffers();
    return code;
}

int run_tessaline(const char* path) {
    const bool started = path ? start_up_sequence({StartObject::file, path, false, 0}) : start_up();
    if (!started) {
        return ExitCode;
    }
    return shut_down(frame_loop());
}
