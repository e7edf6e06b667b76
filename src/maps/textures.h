// The TextureMap every texture-mapping draw model samples (and the floor of
// draw model 14 shows), and the BumpMap height field of the bump models.
#pragma once

#include <cstdint>

#include "maps/map_size.h"

// Texel (u, v) at v * MAP_SIZE + u; bytes blue, green, red, fourth.
extern uint32_t TextureMap[MAP_SIZE * MAP_SIZE];
// Heights 0..255, same indexing; the builder treats it as one flat sequence.
extern uint8_t BumpMap[MAP_SIZE * MAP_SIZE];
