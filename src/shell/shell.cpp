#include "shell/shell.h"

#include <cstdlib>

#include "editing/mesh_editor.h"
#include "formats/object_3ds.h"
#include "formats/object_asc.h"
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
#include "shell/panel.h"
#include "shell/profile_input.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

PlatformEvent LastMessage = {};
ObjectFileRecord ObjectFile = {nullptr, 0, false};
int ExitCode = 0;

void set_object_file(uint8_t* bytes, size_t size) {
    std::free(ObjectFile.bytes);
    ObjectFile.bytes = bytes;
    ObjectFile.size = size;
    ObjectFile.is_3ds = size >= 2 && (bytes[0] | bytes[1] << 8) == CHUNK_MAIN;
}

bool parse_object_file() {
    const uint8_t* image = ObjectFile.bytes;
    const size_t size = ObjectFile.size;
    if (!image || size == 0) {
        return false;
    }
    if (ObjectFile.is_3ds) {
        if (!count_3ds_objects(image, size)) {
            return false;
        }
        allocate_mesh_arrays();
        load_3ds_objects(image, size);
    } else {
        if (!count_asc_object(image, size)) {
            return false;
        }
        allocate_mesh_arrays();
        load_asc_object(image, size);
    }
    return true;
}

void release_view_buffers() {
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

bool fail_start_up(int code) {
    platform_message_box(STARTUP_FAILED_TEXT, MessageStyle::startup_error);
    release_view_buffers();
    if (window_open) {
        platform_close_window();
        window_open = false;
    }
    ExitCode = code;
    return false;
}

}  // namespace

bool start_up() {
    uint16_t width = 0, height = 0;
    platform_screen_size(&width, &height);
    // A screen that leaves no view cannot be drawn on at all.
    if (!set_view_geometry(width, height)) {
        return fail_start_up(1);
    }

    if (!allocate_view_buffers()) {
        return fail_start_up(1);
    }

    if (!platform_open_window(ScreenWidth, ScreenHeight + TITLE_STRIP_HEIGHT, WINDOW_CAPTION)) {
        return fail_start_up(1);
    }
    window_open = true;

    for (uint32_t& p : ControlPanel) {
        p = 0;
    }
    vec4_normalize(ShadowPlane);
    seed_random();

    // Until the object-file dialog exists the program starts with the heart.
    load_heart();
    refresh_derived_geometry(panel_value(ITEM_TEXTURE_MAPPING));

    build_initial_maps();
    build_bump_map(panel_value(ITEM_BUMPS));
    fill_texture_stripes();
    return true;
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

int frame_loop() {
    for (;;) {
        sync_frame_settings();
        render_frame();

        const uint8_t edit_mode = panel_value(ITEM_EDIT_MESH);
        const bool editing = edit_mode != EDIT_OFF;
        if (editing) {
            // Rebuilt from scratch so that a press always reads what was last shown.
            clear_pick_buffer();
            draw_edit_markers(edit_mode);
        }
        const int step = editing ? 0 : panel_value(ITEM_RUN_STOP);
        switch (panel_value(ITEM_ROTARY)) {
            case 0:
                AngleY = (AngleY + step) % 256;
                break;
            case 1:
                AngleX = (AngleX + step) % 256;
                break;
            default:
                AngleZ = (AngleZ + step) % 256;
                break;
        }

        platform_show_image(ColorBuffer, RenderWidth, RenderHeight, RenderWidth, 0, TITLE_STRIP_HEIGHT);
        platform_show_image(ControlPanel, PANEL_WIDTH, PANEL_HEIGHT, PANEL_WIDTH, ScreenWidth - PANEL_WIDTH, 0);
        if (panel_value(ITEM_CURRENT_OBJECT) >= OBJECT_REVOLUTION) {
            draw_profile_editor();
            // Only the top 400 rows of the image exist and are shown.
            platform_show_image(ProfileEditor, PROFILE_EDITOR_SIZE, PROFILE_EDITOR_SIZE, PROFILE_EDITOR_SIZE,
                                profile_editor_left(), profile_editor_top());
        }
        const uint8_t model = panel_value(ITEM_DRAW_MODEL);
        platform_print_text(10, 10, DrawModels[model < DRAW_MODEL_COUNT ? model : 0].name, DRAW_MODEL_NAME_LENGTH);
        if (!editing) {
            platform_sleep(2);
        }

        if (platform_message_waiting()) {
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

int run_tessaline() {
    ExitCode = 0;
    if (!start_up()) {
        return ExitCode;
    }
    return shut_down(frame_loop());
}

void window_procedure(const PlatformEvent& event) {
    switch (event.kind) {
        case EventKind::key_down:
            if (event.key == KEY_ESCAPE) {
                platform_post_quit(0);
            }
            break;
        case EventKind::window_destroyed:
            platform_post_quit(0);
            break;
        default:
            break;
    }
    dispatch_command();
}

void dispatch_command() {
    PendingCommand = 0;
}
