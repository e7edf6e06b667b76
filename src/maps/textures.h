// The TextureMap every texture-mapping draw model samples (and the floor of
// draw model 14 shows), and the BumpMap height field of the bump models,
// with their generators, the raw-file conversion and texture scrolling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maps/map_size.h"

// Texel (u, v) at v * MAP_SIZE + u; bytes blue, green, red, fourth.
extern uint32_t TextureMap[MAP_SIZE * MAP_SIZE];
// Heights 0..255, same indexing; the builder treats it as one flat sequence.
extern uint8_t BumpMap[MAP_SIZE * MAP_SIZE];

// Where the BumpMap's heights come from: the values of the "bumps" item.
enum BumpSource : uint8_t {
    BUMPS_RANDOM = 0,   // "rand": the random generator
    BUMPS_TEXTURE = 1,  // "tex": the TextureMap's brightness
};

// A raw texture file: 512 x 512 pixels of three bytes, no header.
constexpr size_t RAW_TEXTURE_BYTES = size_t(MAP_SIZE) * MAP_SIZE * 3;

// "str.": vertical stripes 16 texels wide, white (0xFFFFFFFF) from column 0,
// then pure red with a zero fourth byte (0x00FF0000).
void fill_texture_stripes();
// "xor": grey (column XOR row) mod 256 in blue, green and red; fourth byte 0.
void fill_texture_xor();
// "none": every texel 0xFFFFFFFF.
void fill_texture_white();

// Fills the BumpMap from the given source, then smooths it four times in
// place over the flat sequence with every neighbour index wrapped, so the
// first and last rows and the row ends are neighbours.
void build_bump_map(uint8_t bumps);

// Takes the first RAW_TEXTURE_BYTES of a file image as blue, green, red of
// every texel in order (fourth byte 0). False, and the TextureMap untouched,
// when the image is shorter.
bool convert_raw_texture(const uint8_t* bytes, size_t size);

// Shifts the content by dy rows, then by dx columns, towards smaller indices
// for positive values. Nothing wraps: the uncovered strip keeps its old
// texels, and a shift of MAP_SIZE or more leaves that direction unchanged.
void scroll_texture(int16_t dx, int16_t dy);
