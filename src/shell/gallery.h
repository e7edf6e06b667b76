// The gallery: every draw model of the current object at the same rotation,
// one labelled tile each on a 5 x 3 sheet, so techniques compare at a glance.
// The bench tool's --gallery and the program's gallery key draw the same sheet.
#pragma once

#include <cstdint>
#include <vector>

constexpr int GALLERY_COLUMNS = 5;
// The program's gallery draws tiles of this view size (the bench tool's, unless
// its --screen says otherwise), whatever the size of the window's view.
constexpr int GALLERY_TILE_WIDTH = 320;
constexpr int GALLERY_TILE_HEIGHT = 240;
constexpr int GALLERY_ROWS = 3;
constexpr int GALLERY_LABEL_HEIGHT = 20;  // the strip above each view holding its number and name
constexpr int GALLERY_GAP = 4;            // between tiles and around the sheet
constexpr uint32_t GALLERY_GAP_COLOR = 0x404040u;
constexpr uint32_t GALLERY_LABEL_COLOR = 0xFFFFFFu;
// The view of a model whose technique is not built yet: filled, with a note.
constexpr uint32_t GALLERY_EMPTY_COLOR = 0x202020u;
constexpr uint32_t GALLERY_NOTE_COLOR = 0x909090u;
constexpr const char* GALLERY_NOTE = "not built yet";

struct GallerySheet {
    int width, height;  // GALLERY_COLUMNS views wide, GALLERY_ROWS views with their labels high, plus the gaps
    std::vector<uint32_t> pixels;
};

// The top-left corner of model m's tile (its label strip; the view starts
// GALLERY_LABEL_HEIGHT rows lower) on a sheet of RenderWidth x RenderHeight views.
void gallery_tile_origin(int model, int* x, int* y);
// Writes text in the panel font with its top-left corner at (x, y): ink pixels
// take color, background pixels are left alone, and nothing is written
// outside [0, clip_right) x [0, height).
void draw_gallery_text(uint32_t* pixels, int pitch, int height, int clip_right, int x, int y, const char* text,
                       uint32_t color);
// The label of model m: its number, a space and its name without the padding.
void gallery_label(int model, char* text, int size);
// Renders every draw model once into the ColorBuffer at the current rotation
// counters and frame settings (its draw model aside) and lays the frames out
// on the sheet. The view buffers and the Mesh must be ready.
void render_gallery(GallerySheet& sheet);
// The gallery of the program's current state on GALLERY_TILE_WIDTH x
// GALLERY_TILE_HEIGHT tiles: the current Mesh, angles, textures, lights and
// shadow, ViewScale scaled by the tile height over RenderHeight, each tile
// cleared (motion blur draws nothing older into a tile). The tiles are drawn
// in buffers of their own; afterwards the view's geometry, buffers (the image
// motion blur reads included) and frame settings are as before, and so is
// what the last frame left for the editor (FrameMatrix, screen positions).
// False, with nothing changed, when the memory for it cannot be had.
bool render_current_gallery(GallerySheet& sheet);
