// A fresh program state for driving the shell through the headless binding.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "maps/lights.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/panel.h"
#include "shell/platform/headless/headless.h"
#include "shell/profile_input.h"
#include "shell/shell.h"
#include "shell/window_procedure.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"

inline std::string test_object(const char* relative) {
    return std::string(TESSALINE_TESTDATA_DIR) + "/objects/" + relative;
}

// A new empty directory under the system's temporary folder, named after the
// prefix and a random number (the C runtimes do not all have mkdtemp).
inline std::filesystem::path make_scratch_directory(const char* prefix) {
    std::random_device random;
    for (;;) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

// A small real 3DS file (26 vertices, 48 faces) answers the start-up dialog
// unless a test says otherwise.
inline const std::string GOOD_3DS = test_object("3ds/polyhedron.3ds");

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset(640, 360);
        headless_dialog_answers({GOOD_3DS});
        // A test that forgets to end the program ends soon all the same.
        headless_auto_quit_after(50);
        reset_panel();
        reset_input_state();
        reset_profile();
        reset_lights();
        ShadowPlane = SHADOW_PLANE_INITIAL;
        clear_drag_state();
        AngleX = AngleY = AngleZ = 0;
    }
    void TearDown() override {
        if (ColorBuffer) shut_down(0);
    }

    // Start-up as the program runs it; the test then sends messages itself.
    void start() { ASSERT_TRUE(start_up()); }
    void send(const PlatformEvent& e) { window_procedure(e); }
    void click(int x, int y) {
        send(mouse_event(EventKind::left_down, int16_t(x), int16_t(y)));
        send(mouse_event(EventKind::left_up, int16_t(x), int16_t(y)));
    }
    // Window position inside a panel item's rectangle.
    static int item_x(PanelItemIndex i) { return ScreenWidth - PANEL_WIDTH + PanelItems[i].left + 10; }
    static int item_y(PanelItemIndex i) { return PanelItems[i].top + 8; }
    void click_item(PanelItemIndex i) { click(item_x(i), item_y(i)); }
};

inline int frames_shown(int x, int y) {
    int n = 0;
    for (const ShownImage& s : Headless.shown) n += s.x == x && s.y == y;
    return n;
}
