#include "maps/textures.h"

uint32_t TextureMap[MAP_SIZE * MAP_SIZE];
uint8_t BumpMap[MAP_SIZE * MAP_SIZE];
