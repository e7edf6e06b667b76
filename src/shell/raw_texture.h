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

// In the status line when X finds no dialog to show (the dialog toolkit
// could not start); the program goes on.
constexpr const char* RAW_DIALOG_UNAVAILABLE_TEXT = "X: no file dialog (the dialog toolkit could not start)";

// Dialog, read, convert, repaint. A cancelled dialog does nothing; every
// failure after it shows RAW_TEXTURE_ERROR_TEXT and keeps the TextureMap.
void load_raw_texture();
// Read and convert the file at path (a dropped ".raw" file). False, with
// RAW_TEXTURE_ERROR_TEXT shown and the TextureMap kept, on any failure.
bool load_raw_texture_file(const char* path);
