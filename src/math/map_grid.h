// The 512 x 512 grid of every map (light, environment, texture, bump) and the
// texel coordinates that address it, shared by the maps, the Mesh's texture
// coordinates and the rasterizers. Texel (u, v) is entry v * MAP_SIZE + u, so
// a lookup is one index computation.
#pragma once

#include <cstdint>

constexpr int MAP_SIZE = 512;
constexpr int MAP_TEXEL_COUNT = MAP_SIZE * MAP_SIZE;

// Texel coordinates into the 512 x 512 maps.
struct TexelCoord {
    int16_t u, v;
};
