// The ground of the frame tests: the initial lights and maps (the bump
// models' golden frames depend on the generator's state), and a view of the
// shell's own buffers at a given screen size.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "pipeline/view.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

class ViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        reset_lights();
        ShadowPlane = SHADOW_PLANE_INITIAL;
        vec4_normalize(ShadowPlane);
        build_initial_maps();
        RandomState = 0x2468;
        build_bump_map(BUMPS_RANDOM);
        fill_texture_stripes();
    }

    void use_view(uint16_t screen_width, uint16_t screen_height) {
        release_view_buffers();
        headless_reset(screen_width, screen_height);
        ASSERT_TRUE(set_view_geometry(screen_width, screen_height));
        ASSERT_TRUE(allocate_view_buffers());
    }
};
