/*
 * Checks the sheet that shows every draw model side by side, pixel for pixel. The fixture puts the
 * global view, lights, maps, mesh and angles into a fixed state; the sheet is rendered once from
 * it, then each built model is rendered again alone through the same globals and compared with its
 * tile. The comparison holds only while nothing but the draw model changes between the two
 * renderings. Labels and notes are predicted from the panel font by helpers here, so the expected
 * text does not come from the gallery code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gallery.h"
#include "maps/lights.h"
#include "maps/textures.h"
#include "math/kernels.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/panel_font.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"

namespace {

// The heart turned away from face-on, on a view narrower than most labels.
class GalleryTest : public ::testing::Test {
  protected:
    // The geometry comes before the buffers, and the heart before its derived geometry. The plane
    // is copied from its initial value before it is normalized, so an earlier test's plane has no
    // influence.
    void SetUp() override {
        headless_reset(480, 160);
        ASSERT_TRUE(set_view_geometry(480, 160));  // an 80 x 60 view
        ASSERT_TRUE(allocate_view_buffers());
        reset_lights();
        ShadowPlane = SHADOW_PLANE_INITIAL;
        vec4_normalize(ShadowPlane);
        build_initial_maps();
        fill_texture_stripes();
        load_heart();
        refresh_derived_geometry(PROJECTION_XY);
        FrameSettings = {0, 1, 1, 0, 0};
        AngleX = 20;
        AngleY = 40;
        AngleZ = 0;
    }

    // GoogleTest also runs this after a fatal failure in SetUp, so it can be reached before the
    // heart is loaded.
    void TearDown() override {
        release_mesh_arrays();
        release_view_buffers();
    }

    // What a frame of the model alone looks like, rendered the ordinary way.
    std::vector<uint32_t> frame_of(int model) {
        // The chosen model stays set afterwards. The pixels are returned as a copy because the
        // next frame is drawn into the same ColorBuffer.
        FrameSettings.draw_model = uint8_t(model);
        render_frame();
        return std::vector<uint32_t>(ColorBuffer, ColorBuffer + size_t(RenderWidth) * RenderHeight);
    }
};

// Label text as the user reads it: the number, a space, the name unpadded.
std::string expected_label(int model) {
    std::string name = DrawModels[model].name;
    // For a name of blanks only, npos + 1 wraps to 0 and the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return std::to_string(model) + " " + name;
}

// Whether the panel font inks the text's pixel (px, py), counted from the
// text's top-left corner.
bool text_ink(const std::string& text, int px, int py) {
    const size_t i = size_t(px / 8);
    // The sign test is needed besides the index test: px = -4 divides to 0 and would otherwise
    // pass as the first character.
    if (px < 0 || py < 0 || py >= 16 || i >= text.size()) return false;
    // Glyphs are 8 wide, the lowest bit is the leftmost pixel, and a clear bit is ink: px = 10
    // reads bit 2 of the second character.
    return (panel_font_row(static_cast<unsigned char>(text[i]), py) >> (px % 8) & 1) == 0;
}

}  // namespace

TEST(GalleryLabel, NumberAndNameWithoutPadding) {
    char text[64];
    gallery_label(0, text, sizeof text);
    EXPECT_STREQ(text, "0 Nodes of object");
    gallery_label(13, text, sizeof text);
    EXPECT_STREQ(text, "13 Simple line without z coord. interp.");
    gallery_label(14, text, sizeof text);
    EXPECT_STREQ(text, "14 Shadow + spot light");
}

// Every tile holds its model's label, clipped at the tile's edge, over
// either that model's own frame or the empty view of a technique not built
// yet; everything between the tiles is the gap colour.
TEST_F(GalleryTest, SheetHoldsEveryModelInItsLabelledTile) {
    GallerySheet sheet;
    render_gallery(sheet);
    const int w = RenderWidth, h = RenderHeight;
    // One gap more than tiles each way, as the sheet has a border too. These checks are fatal
    // because at() indexes without a bounds test.
    ASSERT_EQ(sheet.width, 5 * w + 6 * GALLERY_GAP);
    ASSERT_EQ(sheet.height, 3 * (GALLERY_LABEL_HEIGHT + h) + 4 * GALLERY_GAP);
    ASSERT_EQ(sheet.pixels.size(), size_t(sheet.width) * sheet.height);
    auto at = [&](int x, int y) { return sheet.pixels[size_t(y) * sheet.width + x]; };

    std::vector<uint8_t> in_tile(sheet.pixels.size(), 0);
    int built = 0;
    for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
        SCOPED_TRACE(m);
        int x0, y0;
        gallery_tile_origin(m, &x0, &y0);
        EXPECT_EQ(x0, GALLERY_GAP + (m % 5) * (w + GALLERY_GAP));
        EXPECT_EQ(y0, GALLERY_GAP + (m / 5) * (GALLERY_LABEL_HEIGHT + h + GALLERY_GAP));
        for (int y = y0; y < y0 + GALLERY_LABEL_HEIGHT + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) in_tile[size_t(y) * sheet.width + x] = 1;
        }

        const std::string label = expected_label(m);
        int label_mismatches = 0;
        for (int y = 0; y < GALLERY_LABEL_HEIGHT; ++y) {
            for (int x = 0; x < w; ++x) {
                // Text starts 4 pixels in, so an 80-pixel tile shows nine whole characters and the
                // left half of a tenth.
                const uint32_t want = text_ink(label, x - 4, y - 2) ? GALLERY_LABEL_COLOR : 0u;
                label_mismatches += at(x0 + x, y0 + y) != want;
            }
        }
        EXPECT_EQ(label_mismatches, 0);

        const int vy = y0 + GALLERY_LABEL_HEIGHT;
        if (draw_model_built(m)) {
            ++built;
            const std::vector<uint32_t> frame = frame_of(m);
            int view_mismatches = 0, lit = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    view_mismatches += at(x0 + x, vy + y) != frame[size_t(y) * w + x];
                    lit += frame[size_t(y) * w + x] != 0;
                }
            }
            EXPECT_EQ(view_mismatches, 0);
            // Without this, two black views would count as a match.
            EXPECT_GT(lit, 0) << "the heart is in view";
        } else {
            int stray = 0, note = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t want =
                        text_ink(GALLERY_NOTE, x - 4, y - 4) ? GALLERY_NOTE_COLOR : GALLERY_EMPTY_COLOR;
                    stray += at(x0 + x, vy + y) != want;
                    note += want == GALLERY_NOTE_COLOR;
                }
            }
            EXPECT_EQ(stray, 0);
            // Makes sure part of the note falls inside the view; a plain empty fill could
            // otherwise pass.
            EXPECT_GT(note, 0);
        }
    }
    EXPECT_GT(built, 0);

    int gap_mismatches = 0;
    for (size_t i = 0; i < sheet.pixels.size(); ++i) {
        // A grid cell without a model is not marked either, so it must also have the gap colour.
        if (!in_tile[i]) gap_mismatches += sheet.pixels[i] != GALLERY_GAP_COLOR;
    }
    EXPECT_EQ(gap_mismatches, 0);
}
