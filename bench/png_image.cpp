/*
 * Converts between packed 32-bit pixels and the byte order of PNG files, leaving compression and
 * parsing to the stb image headers. Writing repacks the whole image in memory, then lets the
 * encoder push its output through a callback into an open file. Reading checks the file's kind
 * first, then decodes and packs the bytes back with the reverse shifts.
 */
#include "png_image.h"

#include <cstdio>

// The stb image headers build for every target the programs are made for
// (Linux, Windows through mingw); both are used here only, and privately.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Carries the file and the outcome through the encoder's untyped context pointer.
struct PngSink {
    std::FILE* file;
    bool failed;
};

// The callback has no return value, so a short write is remembered in the sink and later blocks
// are skipped.
void write_to_file(void* context, void* data, int size) {
    PngSink* sink = static_cast<PngSink*>(context);
    if (sink->failed || size <= 0) return;
    sink->failed = std::fwrite(data, 1, size_t(size), sink->file) != size_t(size);
}

}  // namespace

// The pixels are read as width * height entries, row after row with no gap. A failure after the
// file is opened can leave a partial file behind.
bool write_png_image(const std::string& path, const uint32_t* pixels, int width, int height, bool keep_fourth_byte) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const int channels = keep_fourth_byte ? 4 : 3;
    std::vector<uint8_t> bytes(size_t(width) * height * channels);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        const uint32_t p = pixels[i];
        uint8_t* q = &bytes[i * channels];
        // Shifts work on the value, not on memory order: 0x80112233 is stored as 11 22 33, then 80
        // if the fourth byte is kept.
        q[0] = uint8_t(p >> 16);
        q[1] = uint8_t(p >> 8);
        q[2] = uint8_t(p);
        if (keep_fourth_byte) q[3] = uint8_t(p >> 24);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    PngSink sink = {f, false};
    const bool encoded = stbi_write_png_to_func(write_to_file, &sink, width, height, channels, bytes.data(),
                                                width * channels) != 0;
    // fclose flushes; a full disk can surface only here.
    const bool closed = std::fclose(f) == 0;
    return encoded && !sink.failed && closed;
}

// On failure the pixels, width and height are left untouched.
bool read_png_image(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int w = 0, h = 0, channels = 0;
    // Only eight-bit RGBA, the kind write_png_image makes with the fourth byte.
    const bool rgba8 = stbi_info_from_file(f, &w, &h, &channels) && channels == 4 && !stbi_is_16_bit_from_file(f);
    // The stb queries above put the file position back, so decoding starts at the beginning again.
    uint8_t* bytes = rgba8 ? stbi_load_from_file(f, &w, &h, &channels, 4) : nullptr;
    std::fclose(f);
    if (!bytes) return false;
    *width = w;
    *height = h;
    pixels.assign(size_t(w) * h, 0);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
        const uint8_t* q = &bytes[i * 4];
        pixels[i] = uint32_t(q[3]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
    }
    stbi_image_free(bytes);
    return true;
}
