// What the real window must show for a state, as the headless shell shows it:
// runs the whole program in-process on the headless binding with the same
// screen size, object file and input events as an end-to-end run, then
// writes the last panel image (panel.png) and the last title text as the
// window draws it (title.png: white ink on black, 8 x 16 per character) into
// OUT_DIR, and prints what the run ended with:
//   title NAME            the draw model's name, without the padding
//   profile_editor 0|1    whether the last frame showed the profile editor
//   draw_model N built B  the current draw model and whether its technique is built
//   exit CODE             the program's exit code
//   item LABEL X Y        the centre of every panel button, window coordinates
//   view_angle A          with --match-view: the value of the counter "rotary"
//                         chooses at which the headless frame equals the view
//   status TEXT           the last text of the status line, if one was printed
//                         (status.png: as the window draws it, like title.png)
// The run's current directory is OUT_DIR, so pictures the events ask for (P,
// G) are written there.
//
// With --match-view VIEW.png (an RGBA image of the view as the window showed
// it, taken while the rotation stood still), the frame of the state is also
// rendered at each of the 256 values of the counter that "rotary" chooses,
// the other two kept, and the value whose frame equals the view in every
// pixel's colour is printed; without one the helper ends with exit code 3.
// With --save-into DIR after it, what "save obj." writes in that state (the
// view's rotation) is written into DIR as object.asc and object.3ds.
//
// Usage: expected_window WxH OBJECT_FILE OUT_DIR [--match-view VIEW.png [--save-into DIR]] [EVENT ...]
// EVENT: key:NAME (xdotool's key names: space, Escape, Tab, F1..F12, KP_Add,
// KP_Subtract, a letter) or click:X,Y (a left click at a window position).
// An Escape is added at the end.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/object_3ds.h"
#include "formats/object_asc.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "formats/png_image.h"
#include "shell/status_line.h"
#include "shell/panel.h"
#include "shell/panel_font.h"
#include "shell/platform/headless/headless.h"
#include "shell/profile_input.h"
#include "shell/shell.h"

namespace {

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "expected_window: %s\nusage: expected_window WxH OBJECT_FILE OUT_DIR [key:NAME|click:X,Y ...]\n", why);
    std::exit(2);
}

uint16_t key_code(const std::string& name) {
    struct Named {
        const char* name;
        uint16_t code;
    };
    static const Named KEYS[] = {
        {"space", 0x20}, {"Escape", 0x1B}, {"Tab", 0x09}, {"KP_Add", 0x6B}, {"KP_Subtract", 0x6D}};
    for (const Named& k : KEYS) {
        if (name == k.name) return k.code;
    }
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return uint16_t(0x70 + n - 1);
    }
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return uint16_t(std::toupper(static_cast<unsigned char>(name[0])));
    }
    usage(("unknown key " + name).c_str());
}

// The value of the counter "rotary" chooses at which the frame of the
// current state equals the view image in every pixel's colour; -1 if none
// does (fewest then holds the smallest count of differing pixels).
int match_view_angle(const std::string& path, int* fewest) {
    std::vector<uint32_t> view;
    int w = 0, h = 0;
    *fewest = -1;
    if (!read_png_image(path, view, &w, &h) || w != RenderWidth || h != RenderHeight) {
        std::fprintf(stderr, "expected_window: %s is not an RGBA image of %d x %d\n", path.c_str(), RenderWidth,
                     RenderHeight);
        return -1;
    }
    int32_t* const COUNTERS[] = {&AngleY, &AngleX, &AngleZ};  // "y", "x", "z"
    int32_t& counter = *COUNTERS[panel_value(ITEM_ROTARY) % 3];
    sync_frame_settings();
    for (int angle = 0; angle < 256; ++angle) {
        counter = angle;
        render_frame();
        int differences = 0;
        for (size_t i = 0; i < view.size(); ++i) {
            differences += ((ColorBuffer[i] ^ view[i]) & 0xFFFFFFu) != 0;
        }
        if (differences == 0) return angle;
        if (*fewest < 0 || differences < *fewest) *fewest = differences;
    }
    return -1;
}

std::string trimmed(const std::string& s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A line of text as the window prints it (white ink on black, 8 x 16 per
// character) in the current directory; nothing for an empty text.
bool write_text_strip(const std::string& text, const char* name) {
    if (text.empty()) return true;
    const int tw = int(text.size()) * 8;
    std::vector<uint32_t> strip(size_t(tw) * 16);
    for (size_t i = 0; i < text.size(); ++i) {
        for (int r = 0; r < 16; ++r) {
            const uint8_t bits = panel_font_row(static_cast<unsigned char>(text[i]), r);
            for (int k = 0; k < 8; ++k) {
                strip[size_t(r) * tw + i * 8 + k] = (bits >> k & 1) ? 0u : 0xFFFFFFu;
            }
        }
    }
    if (!write_png_image(name, strip.data(), tw, 16, false)) {
        std::fprintf(stderr, "expected_window: cannot write %s\n", name);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) usage("too few arguments");
    int width = 0, height = 0;
    if (std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 400 || height <= 100 || width > 32767 ||
        height > 32767) {
        usage("the screen is WxH, larger than 400 x 100");
    }
    std::error_code error;
    const std::string object = std::filesystem::absolute(argv[2], error).string(), out_dir = argv[3];
    int first_event = 4;
    std::string match_view, save_into;
    if (argc > 5 && std::strcmp(argv[4], "--match-view") == 0) {
        match_view = std::filesystem::absolute(argv[5], error).string();
        first_event = 6;
        if (argc > 7 && std::strcmp(argv[6], "--save-into") == 0) {
            save_into = argv[7];
            first_event = 8;
        }
    }

    // Each event gets a frame of its own, as it does when a user types.
    std::vector<ScriptedEvent> script;
    for (int i = first_event; i < argc; ++i) {
        const std::string event = argv[i];
        int x, y;
        if (event.rfind("key:", 0) == 0) {
            script.push_back({1, key_event(key_code(event.substr(4)))});
        } else if (event.rfind("click:", 0) == 0 && std::sscanf(event.c_str() + 6, "%d,%d", &x, &y) == 2) {
            script.push_back({1, mouse_event(EventKind::mouse_move, int16_t(x), int16_t(y))});
            script.push_back({1, mouse_event(EventKind::left_down, int16_t(x), int16_t(y))});
            script.push_back({1, mouse_event(EventKind::left_up, int16_t(x), int16_t(y))});
        } else {
            usage(("unknown event " + event).c_str());
        }
    }
    script.push_back({1, key_event(key_code("Escape"))});

    std::filesystem::current_path(out_dir, error);
    if (error) {
        std::fprintf(stderr, "expected_window: cannot work in %s\n", out_dir.c_str());
        return 1;
    }
    headless_reset(uint16_t(width), uint16_t(height));
    headless_dialog_answers({object});
    headless_script(script);
    headless_keep_images(true);
    reset_panel();
    // The program's own sequence, with room between the loop and the shutdown
    // to render the state the events left.
    int code = 0;
    int view_angle = -1, fewest_differences = -1;
    if (start_up()) {
        code = frame_loop();
        if (!match_view.empty()) {
            view_angle = match_view_angle(match_view, &fewest_differences);
            // The last frame rendered is the matching one: the writers read
            // what it left.
            if (view_angle >= 0 && !save_into.empty()) {
                write_asc_file((save_into + "/object.asc").c_str());
                write_3ds_file((save_into + "/object.3ds").c_str());
            }
        }
        code = shut_down(code);
    } else {
        code = ExitCode;
    }

    int w = 0, h = 0;
    const std::vector<uint32_t>& panel = headless_last_image(width - PANEL_WIDTH, 0, &w, &h);
    if (w != PANEL_WIDTH || h != PANEL_HEIGHT) {
        std::fprintf(stderr, "expected_window: the run showed no panel\n");
        return 1;
    }
    if (!write_png_image("panel.png", panel.data(), w, h, false)) {
        std::fprintf(stderr, "expected_window: cannot write %s/panel.png\n", out_dir.c_str());
        return 1;
    }

    std::string title, status;
    for (const PrintedText& t : Headless.printed) {
        if (t.x == 10 && t.y == 10) title = t.text;
        if (t.x == STATUS_LINE_X && t.y == STATUS_LINE_Y) status = t.text;
    }
    if (!write_text_strip(title, "title.png") || !write_text_strip(status, "status.png")) return 1;

    // The last frame is everything shown after the last view image.
    bool editor = false;
    for (const ShownImage& s : Headless.shown) {
        if (s.x == 0 && s.y == TITLE_STRIP_HEIGHT) editor = false;
        if (s.x == profile_editor_left() && s.y == profile_editor_top()) editor = true;
    }

    std::printf("title %s\n", trimmed(title).c_str());
    if (!status.empty()) std::printf("status %s\n", status.c_str());
    std::printf("profile_editor %d\n", editor ? 1 : 0);
    const int model = panel_value(ITEM_DRAW_MODEL);
    std::printf("draw_model %d built %d\n", model, draw_model_built(model) ? 1 : 0);
    std::printf("exit %d\n", code);
    for (int i = 0; i < PANEL_ITEM_COUNT; ++i) {
        const PanelItem& item = PanelItems[i];
        std::printf("item %s %d %d\n", trimmed(item.label).c_str(), width - PANEL_WIDTH + (item.left + item.right) / 2,
                    (item.top + item.bottom) / 2);
    }
    for (const std::string& text : Headless.message_boxes) {
        std::printf("message %s\n", text.c_str());
    }
    if (!match_view.empty()) {
        if (view_angle < 0) {
            std::fprintf(stderr, "expected_window: no rotation gives the view; the closest differs in %d pixels\n",
                         fewest_differences);
            return 3;
        }
        std::printf("view_angle %d\n", view_angle);
    }
    return 0;
}
