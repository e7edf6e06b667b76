#include "shell/gallery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
        FrameSettings.draw_model = uint8_t(m);
        render_frame();
        for (int r = 0; r < h; ++r) {
            std::copy_n(&ColorBuffer[size_t(r) * w], w, &sheet.pixels[size_t(view_y + r) * sheet.width + x]);
        }
    }
}
