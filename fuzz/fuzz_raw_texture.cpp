// The raw-texture conversion and the texture scroll on arbitrary input: the
// first four bytes are a scroll (dx, dy, little-endian signed 16-bit), the
// rest is the file image. Checks turn a wrong result into a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "maps/textures.h"

namespace {

constexpr int N = MAP_SIZE * MAP_SIZE;
constexpr uint32_t UNTOUCHED = 0xA5C3E10Fu;

uint32_t Before[N];

int16_t get_i16(const uint8_t* p) {
    return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int16_t dx = get_i16(data), dy = get_i16(data + 2);
    const uint8_t* image = data + 4;
    const size_t image_size = size - 4;

    for (uint32_t& t : TextureMap) t = UNTOUCHED;
    if (!convert_raw_texture(image, image_size)) {
        if (image_size >= RAW_TEXTURE_BYTES) __builtin_trap();
        for (uint32_t t : TextureMap) {
            if (t != UNTOUCHED) __builtin_trap();
        }
        return 0;
    }
    if (image_size < RAW_TEXTURE_BYTES) __builtin_trap();
    for (int k = 0; k < N; ++k) {
        const uint8_t* p = image + size_t(k) * 3;
        if (TextureMap[k] != (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16)) __builtin_trap();
    }

    // Every texel after the scroll is the one the rule names: rows first, then
    // columns, each from its source or kept where the shift uncovers it.
    std::memcpy(Before, TextureMap, sizeof Before);
    scroll_texture(dx, dy);
    for (int r = 0; r < MAP_SIZE; ++r) {
        int from_r = r;
        if (dy > 0 && dy < MAP_SIZE && r <= MAP_SIZE - 1 - dy) from_r = r + dy;
        if (dy < 0 && -dy < MAP_SIZE && r >= -dy) from_r = r + dy;
        for (int c = 0; c < MAP_SIZE; ++c) {
            int from_c = c;
            if (dx > 0 && dx < MAP_SIZE && c <= MAP_SIZE - 1 - dx) from_c = c + dx;
            if (dx < 0 && -dx < MAP_SIZE && c >= -dx) from_c = c + dx;
            if (TextureMap[r * MAP_SIZE + c] != Before[from_r * MAP_SIZE + from_c]) __builtin_trap();
        }
    }
    return 0;
}
