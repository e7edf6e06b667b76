// The X key's action: a raw 512 x 512 texture file chosen in the file dialog
// replaces the TextureMap.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* RAW_TEXTURE_ERROR_TEXT = "Not an RAW 512X512 file or read error.";

// The whole file of the last load. It stays allocated after a load and is
// resized to the next file's size on the next one; a failed read frees it.
struct RawFileBufferRecord {
    uint8_t* bytes;
    size_t size;
};
extern RawFileBufferRecord RawFileBuffer;

// Dialog, read, convert, repaint. A cancelled dialog does nothing; every
// failure after it shows RAW_TEXTURE_ERROR_TEXT and keeps the TextureMap.
void load_raw_texture();
