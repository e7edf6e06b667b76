// Side of every 512 x 512 map (light, environment, texture, bump). A texel
// (u, v) is entry v * MAP_SIZE + u, so a lookup is one index computation.
#pragma once

constexpr int MAP_SIZE = 512;
