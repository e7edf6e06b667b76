// The control panel's 8 x 16 bitmap font.
#pragma once

#include <cstdint>

// 256 glyphs, 16 bytes each, interleaved in blocks of 16 characters: the byte
// for row r (0 = top) of character c is at (c / 16) * 256 + r * 16 +
// (15 - c % 16). Bit k (0 = least significant) is column k from the left;
// a 0 bit is ink, a 1 bit is background. Codes without a glyph are all 1s.
extern const uint8_t PanelFont[4096];

// The byte for row r of character c; rows outside 0..15 are background (0xFF).
uint8_t panel_font_row(unsigned char c, int r);
