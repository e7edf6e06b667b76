#include "shell/gallery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "shell/panel_font.h"

namespace {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int LABEL_INSET = 4;  // left margin of the label and of the note
constexpr int LABEL_TOP = (GALLERY_LABEL_HEIGHT - GLYPH_HEIGHT) / 2;

void fill_rect(GallerySheet& sheet, int x, int y, int w, int h, uint32_t color) {
    for (int r = 0; r < h; ++r) {
        std::fill_n(&sheet.pixels[size_t(y + r) * sheet.width + x], w, color);
    }
}

}  // namespace

void gallery_tile_origin(int model, int* x, int* y) {
    const int column = model % GALLERY_COLUMNS, row = model / GALLERY_COLUMNS;
    *x = GALLERY_GAP + column * (RenderWidth + GALLERY_GAP);
    *y = GALLERY_GAP + row * (GALLERY_LABEL_HEIGHT + RenderHeight + GALLERY_GAP);
}

void draw_gallery_text(uint32_t* pixels, int pitch, int height, int clip_right, int x, int y, const char* text,
                       uint32_t color) {
    for (int i = 0; text[i] != '\0'; ++i) {
        const int left = x + i * GLYPH_WIDTH;
        for (int r = 0; r < GLYPH_HEIGHT; ++r) {
            const int py = y + r;
            if (py < 0 || py >= height) continue;
            const uint8_t bits = panel_font_row(static_cast<unsigned char>(text[i]), r);
            for (int k = 0; k < GLYPH_WIDTH; ++k) {
                const int px = left + k;
                // A 0 bit is ink.
                if ((bits >> k & 1) == 0 && px >= 0 && px < clip_right) {
                    pixels[size_t(py) * pitch + px] = color;
                }
            }
        }
    }
}

void gallery_label(int model, char* text, int size) {
    const char* name = DrawModels[model].name;
    int length = DRAW_MODEL_NAME_LENGTH;
    while (length > 0 && name[length - 1] == ' ') --length;
    std::snprintf(text, size_t(size), "%d %.*s", model, length, name);
}

void render_gallery(GallerySheet& sheet) {
    const int w = RenderWidth, h = RenderHeight;
    sheet.width = GALLERY_COLUMNS * (w + GALLERY_GAP) + GALLERY_GAP;
    sheet.height = GALLERY_ROWS * (GALLERY_LABEL_HEIGHT + h + GALLERY_GAP) + GALLERY_GAP;
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, GALLERY_GAP_COLOR);

    for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
        int x, y;
        gallery_tile_origin(m, &x, &y);
        // Text is clipped at the tile's right edge so that a long name on a
        // narrow view does not run into the next tile.
        const int clip = x + w;
        fill_rect(sheet, x, y, w, GALLERY_LABEL_HEIGHT, 0);
        char label[64];
        gallery_label(m, label, sizeof label);
        draw_gallery_text(sheet.pixels.data(), sheet.width, sheet.height, clip, x + LABEL_INSET, y + LABEL_TOP, label,
                          GALLERY_LABEL_COLOR);

        const int view_y = y + GALLERY_LABEL_HEIGHT;
        if (!draw_model_built(m)) {
            fill_rect(sheet, x, view_y, w, h, GALLERY_EMPTY_COLOR);
            draw_gallery_text(sheet.pixels.data(), sheet.width, view_y + h, clip, x + LABEL_INSET, view_y + LABEL_INSET,
                              GALLERY_NOTE, GALLERY_NOTE_COLOR);
            continue;
        }
        // Every model starts from a black view, so a blurring setting smears
        // nothing left over from the model before.
        std::fill_n(ColorBuffer, size_t(w) * h, 0u);
        invalidate_frame_clear();
        FrameSettings.draw_model = uint8_t(m);
        render_frame();
        for (int r = 0; r < h; ++r) {
            std::copy_n(&ColorBuffer[size_t(r) * w], w, &sheet.pixels[size_t(view_y + r) * sheet.width + x]);
        }
    }
}

namespace {

// Everything of the view that the gallery changes while it draws its tiles.
struct ViewState {
    uint16_t screen_width, screen_height, render_width, render_height;
    IntPoint center;
    FloatPoint clamp;
    float scale;
    uint32_t* color;
    int32_t* depth;
    uint8_t* pick;
    uint8_t* shadow;
    FrameSettingsRecord settings;
};

ViewState current_view_state() {
    return {ScreenWidth,  ScreenHeight, RenderWidth, RenderHeight, ScreenCenter, ViewClampMax,
            ViewScale,    ColorBuffer,  DepthBuffer, PickBuffer,   ShadowBuffer, FrameSettings};
}

void restore_view_state(const ViewState& v) {
    ScreenWidth = v.screen_width;
    ScreenHeight = v.screen_height;
    RenderWidth = v.render_width;
    RenderHeight = v.render_height;
    ScreenCenter = v.center;
    ViewClampMax = v.clamp;
    ViewScale = v.scale;
    ColorBuffer = v.color;
    DepthBuffer = v.depth;
    PickBuffer = v.pick;
    ShadowBuffer = v.shadow;
    FrameSettings = v.settings;
}

}  // namespace

bool render_current_gallery(GallerySheet& sheet) {
    const ViewState view = current_view_state();
    const size_t view_pixels = size_t(view.render_width) * view.render_height;
    const size_t tile_pixels = size_t(GALLERY_TILE_WIDTH) * GALLERY_TILE_HEIGHT;
    // The tiles' buffers are new (zero depth) and may lie where earlier ones were.
    invalidate_frame_clear();
    try {
        std::vector<uint32_t> color(tile_pixels), kept_image(view.color, view.color + view_pixels);
        std::vector<int32_t> depth(tile_pixels);
        std::vector<uint8_t> pick(tile_pixels * 6), shadow(tile_pixels);
        GallerySheet drawn;
        set_view_geometry(uint16_t(GALLERY_TILE_WIDTH + 400), uint16_t(GALLERY_TILE_HEIGHT + 100));
        ViewScale = view.scale * float(GALLERY_TILE_HEIGHT) / float(view.render_height);
        ColorBuffer = color.data();
        DepthBuffer = depth.data();
        PickBuffer = pick.data();
        ShadowBuffer = shadow.data();
        FrameSettings.motion_blur = 1;
        render_gallery(drawn);
        restore_view_state(view);
        // The frame the view showed, drawn again: the editor reads what its
        // transform left (FrameMatrix, the screen positions), and the depth
        // and shadow buffers get their contents back. The image itself is
        // put back as it was, since a blurring frame would have changed it.
        render_frame();
        std::copy(kept_image.begin(), kept_image.end(), ColorBuffer);
        invalidate_frame_clear();
        sheet = std::move(drawn);
        return true;
    } catch (const std::bad_alloc&) {
        restore_view_state(view);
        invalidate_frame_clear();
        return false;
    }
}
