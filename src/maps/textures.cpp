#include "maps/textures.h"

#include <cstring>

#include "maps/random.h"

uint32_t TextureMap[MAP_SIZE * MAP_SIZE];
uint8_t BumpMap[MAP_SIZE * MAP_SIZE];

namespace {

constexpr uint32_t TEXEL_WHITE = 0xFFFFFFFFu;
constexpr uint32_t TEXEL_RED = 0x00FF0000u;
constexpr int STRIPE_WIDTH = 16;
constexpr int MAP_TEXELS = MAP_SIZE * MAP_SIZE;
// MAP_TEXELS is a power of two, so a wrapped index is one mask.
constexpr int WRAP_MASK = MAP_TEXELS - 1;
constexpr int SMOOTHING_PASSES = 4;

void smooth_bump_map_once() {
    uint8_t* h = BumpMap;
    for (int i = 0; i < MAP_TEXELS; ++i) {
        // In place: h[i - 1] and h[i - MAP_SIZE] already hold this pass's
        // values, and so do the wrapped h[i + 1] and h[i + MAP_SIZE] at the end.
        const int sum = h[(i - 1) & WRAP_MASK] + h[(i + 1) & WRAP_MASK] + h[(i - MAP_SIZE) & WRAP_MASK] +
                        h[(i + MAP_SIZE) & WRAP_MASK];
        h[i] = uint8_t(sum >> 2);
    }
}

}  // namespace

void fill_texture_stripes() {
    uint32_t row[MAP_SIZE];
    for (int c = 0; c < MAP_SIZE; ++c) {
        row[c] = (c / STRIPE_WIDTH) % 2 == 0 ? TEXEL_WHITE : TEXEL_RED;
    }
    for (int r = 0; r < MAP_SIZE; ++r) {
        std::memcpy(&TextureMap[r * MAP_SIZE], row, sizeof row);
    }
}

void fill_texture_xor() {
    for (int y = 0; y < MAP_SIZE; ++y) {
        for (int x = 0; x < MAP_SIZE; ++x) {
            const uint32_t g = uint32_t(x ^ y) & 0xFFu;
            TextureMap[y * MAP_SIZE + x] = g | g << 8 | g << 16;
        }
    }
}

void fill_texture_white() {
    for (uint32_t& t : TextureMap) {
        t = TEXEL_WHITE;
    }
}

void build_bump_map(uint8_t bumps) {
    if (bumps == BUMPS_TEXTURE) {
        for (int i = 0; i < MAP_TEXELS; ++i) {
            const uint32_t t = TextureMap[i];
            BumpMap[i] = uint8_t(((t & 0xFFu) + (t >> 8 & 0xFFu) + (t >> 16 & 0xFFu)) / 3);
        }
    } else {
        for (int i = 0; i < MAP_TEXELS; ++i) {
            BumpMap[i] = uint8_t(random_range(0, 255));
        }
    }
    for (int pass = 0; pass < SMOOTHING_PASSES; ++pass) {
        smooth_bump_map_once();
    }
}

bool convert_raw_texture(const uint8_t* bytes, size_t size) {
    if (!bytes || size < RAW_TEXTURE_BYTES) {
        return false;
    }
    for (int k = 0; k < MAP_TEXELS; ++k) {
        const uint8_t* p = bytes + size_t(k) * 3;
        TextureMap[k] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    return true;
}

void scroll_texture(int16_t dx, int16_t dy) {
    // The loops run towards the uncovered strip, so each row or texel is read
    // before it is overwritten: exactly what an overlapping block move gives.
    const int rows = dy > 0 ? dy : -int(dy);
    if (rows > 0 && rows < MAP_SIZE) {
        const size_t bytes = size_t(MAP_SIZE - rows) * MAP_SIZE * sizeof(uint32_t);
        if (dy > 0) {
            std::memmove(&TextureMap[0], &TextureMap[rows * MAP_SIZE], bytes);
        } else {
            std::memmove(&TextureMap[rows * MAP_SIZE], &TextureMap[0], bytes);
        }
    }
    const int columns = dx > 0 ? dx : -int(dx);
    if (columns > 0 && columns < MAP_SIZE) {
        const size_t bytes = size_t(MAP_SIZE - columns) * sizeof(uint32_t);
        for (int r = 0; r < MAP_SIZE; ++r) {
            uint32_t* row = &TextureMap[r * MAP_SIZE];
            if (dx > 0) {
                std::memmove(row, row + columns, bytes);
            } else {
                std::memmove(row + columns, row, bytes);
            }
        }
    }
}
