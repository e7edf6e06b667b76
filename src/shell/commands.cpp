#include "shell/commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "editing/subdivision.h"
#include "formats/file_write.h"
#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "maps/lights.h"
#include "maps/textures.h"
#include "math/kernels.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/object_file.h"
#include "shell/panel.h"
#include "shell/platform/platform.h"
#include "shell/profile_input.h"
#include "shell/raw_texture.h"
#include "shell/shell.h"
#include "shell/status_line.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

namespace {

constexpr float ZOOM_IN_FACTOR = 1.2f;
constexpr float ZOOM_OUT_FACTOR = 0.8f;

void refresh_mesh() {
    refresh_derived_geometry(panel_value(ITEM_TEXTURE_MAPPING));
}

// Items whose value other code reads each frame: nothing to do at once.
void read_by_the_frame() {}

// The largest distance of any vertex from the model origin, the Mesh's
// centre, at least 1 (a Mesh in canonical form reaches 1 to sqrt(3); a Mesh
// shrunk to a point would otherwise allow any scale).
float mesh_reach() {
    double reach = 1.0;
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        reach = std::max(reach, std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z));
    }
    return float(reach);
}

// Zooming in stops at the last step at which the farthest vertex, in any
// pose, still lands inside the 16-bit screen range: one step further and
// faces start to vanish, and the zoom out would take as many steps back
// before anything shows.
void zoom_in() {
    const float scale = ViewScale * ZOOM_IN_FACTOR;
    if (scale <= largest_view_scale(mesh_reach())) {
        ViewScale = scale;
    }
}

void zoom_out() {
    ViewScale = ViewScale * ZOOM_OUT_FACTOR;
}

void project_texture_coordinates() {
    compute_texture_coordinates(panel_value(ITEM_TEXTURE_MAPPING));
}

void new_lights() {
    randomize_lights();
    normalize_lights();
    build_light_map();
    build_environment_map();
}

// The next frame prints the new name over a clean strip.
void black_out_title_strip() {
    platform_fill_black(0, 0, RenderWidth, TITLE_STRIP_HEIGHT);
}

void new_bumps() {
    build_bump_map(panel_value(ITEM_BUMPS));
}

// Indexed by the "texture" value: "str.", "xor", "none".
constexpr void (*TEXTURE_PATTERNS[])() = {fill_texture_stripes, fill_texture_xor, fill_texture_white};

// A new pattern replaces a loaded raw texture too; bumps "tex" follow it.
void new_texture() {
    TEXTURE_PATTERNS[panel_value(ITEM_TEXTURE) % 3]();
    build_bump_map(panel_value(ITEM_BUMPS));
}

struct SavedFile {
    const char* name;
    bool (*write)(const char* path);
};
constexpr SavedFile SAVED_FILES[] = {{"object.asc", write_asc_file}, {"object.3ds", write_3ds_file}};

// Both files in the current directory. Each one that cannot be written is
// reported in a box of its own (the writers leave an older file as it was,
// and the Mesh is only read); what was written is said on the status line.
void save_object() {
    std::error_code error;
    const std::string dir = std::filesystem::current_path(error).string();
    const char* const where = error ? "the current directory" : dir.c_str();
    std::string failures[std::size(SAVED_FILES)];
    std::string saved;
    for (size_t i = 0; i < std::size(SAVED_FILES); ++i) {
        const SavedFile& file = SAVED_FILES[i];
        if (file.write(file.name)) {
            platform_offer_file(file.name);
            saved += saved.empty() ? file.name : std::string(" and ") + file.name;
        } else {
            failures[i] = std::string("Cannot write ") + file.name + " in " + where + ": " + FileWriteReason + ".";
        }
    }
    for (const std::string& text : failures) {
        if (!text.empty()) {
            platform_message_box(text.c_str(), MessageStyle::file_error);
        }
    }
    // After the boxes, so that its four seconds start once they are closed.
    if (!saved.empty()) {
        show_status(("saved " + saved + " in " + where).c_str());
    }
}

void next_segment() {
    next_profile_segment();
}

void displace() {
    displace_and_refresh(panel_value(ITEM_TEXTURE_MAPPING));
}

// Does nothing above 16000 vertices or faces.
void subdivide() {
    subdivide_and_refresh(panel_value(ITEM_TEXTURE_MAPPING));
}

// The file object comes from the image read at start-up, which was accepted
// then and has not changed since; a rejection would leave the Mesh as it is.
void reparse_object_file() {
    if (parse_object_file()) {
        refresh_mesh();
    }
}

void build_heart() {
    load_heart();
    refresh_mesh();
}

void build_tetrahedron() {
    load_tetrahedron();
    refresh_mesh();
}

// "r.s." allocates the surfaces' arrays, each surface draws the editor first
// and refreshes the derived geometry itself; the refresh is run once more as
// for every object.
void build_surface() {
    select_surface_object(panel_value(ITEM_CURRENT_OBJECT));
    refresh_mesh();
}

// Indexed by the "cur object" value: "file", "hrt", "tetr", "r.s.", "pipe", "r.sp".
constexpr void (*OBJECT_BUILDERS[])() = {reparse_object_file, build_heart,   build_tetrahedron,
                                         build_surface,       build_surface, build_surface};

// The profile editor's last picture is blacked out once when a surface was
// shown and the new object is none of them.
void leave_surfaces(uint8_t object) {
    const bool editor_was_shown = FrameSettings.current_object >= OBJECT_REVOLUTION;
    if (editor_was_shown && object < OBJECT_REVOLUTION) {
        platform_fill_black(profile_editor_left(), profile_editor_top(), profile_editor_left() + PROFILE_EDITOR_SIZE,
                            profile_editor_top() + PROFILE_EDITOR_SIZE);
    }
}

// The frame loop draws the profile editor only while a surface is shown, so
// leaving the surfaces would leave its last picture standing; it is blacked
// out once, as the title strip is for a new name.
void new_object() {
    const uint8_t object = panel_value(ITEM_CURRENT_OBJECT);
    OBJECT_BUILDERS[object % 6]();
    leave_surfaces(object);
}

void new_shadow() {
    randomize_shadow();
    vec4_normalize(ShadowPlane);
}

struct Command {
    uint16_t number;  // the posting item's position in the panel table
    void (*action)();
};

constexpr Command COMMANDS[] = {
    {1, read_by_the_frame},            // "rotary"
    {2, read_by_the_frame},            // "mot. blur"
    {3, zoom_in},                      // "zoom in"
    {4, zoom_out},                     // "zoom out"
    {5, project_texture_coordinates},  // "tex. mapp."
    {6, new_lights},                   // "ran. light"
    {7, black_out_title_strip},        // "dr. model"
    {8, new_bumps},                    // "bumps"
    {9, new_texture},                  // "texture"
    {10, save_object},                 // "save obj."
    {11, read_by_the_frame},           // "run / stop"
    {12, next_segment},                // "cur.segm."
    {13, displace},                    // "do displ."
    {14, subdivide},                   // "do triang."
    {15, new_object},                  // "cur object"
    {16, new_shadow},                  // "rand. shd."
    {17, read_by_the_frame},           // "edit mesh."
};
constexpr int COMMAND_COUNT = int(sizeof(COMMANDS) / sizeof(COMMANDS[0]));
static_assert(COMMAND_COUNT == PANEL_ITEM_COUNT, "one command per panel item");

constexpr bool numbered_in_order() {
    for (int i = 0; i < COMMAND_COUNT; ++i) {
        if (COMMANDS[i].number != i + 1) return false;
    }
    return true;
}
static_assert(numbered_in_order(), "command n is entry n - 1");

}  // namespace

void dispatch_command() {
    const uint16_t command = PendingCommand;
    PendingCommand = 0;
    if (command >= 1 && command <= COMMAND_COUNT) {
        COMMANDS[command - 1].action();
    }
}

namespace {

// ".raw" in any case: a raw texture, never an object file.
bool names_raw_texture(const char* path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() < 5) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".raw";
}

}  // namespace

void open_dropped_file(const char* path) {
    if (!path || !*path) return;
    if (names_raw_texture(path)) {
        load_raw_texture_file(path);
        return;
    }
    // The current object stays when the file cannot be used.
    if (!open_object_path(path)) {
        report_object_refusal();
        return;
    }
    PanelItems[ITEM_CURRENT_OBJECT].value = OBJECT_FILE;
    refresh_mesh();
    leave_surfaces(OBJECT_FILE);
    draw_panel();
    announce_simplification();
}
