/*
 * Converts between PNG files and pixels packed in 32 bits, with red in bits 16 to 23, green in 8
 * to 15, blue in 0 to 7 and a fourth byte on top. Writing unpacks the pixels into a byte array,
 * streams the encoder's output to the file through a callback, and on failure removes the file and
 * leaves a reason in errno. Reading takes the whole file into memory and checks its header before
 * decoding.
 */
#include "formats/png_image.h"

#include <cerrno>
#include <cstdio>

// The coders are compiled here once, PNG only, without their own file
// handling: files are opened and checked here so a failure keeps its errno.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"

namespace {

struct PngOutput {
    std::FILE* file;
    bool failed;
    int error;  // errno of the first failed write
};

// The encoder's callback returns nothing, so a failure is recorded in the context for
// write_png_image to examine. Later calls then write nothing, which preserves the first error.
void write_to_file(void* context, void* data, int size) {
    PngOutput* out = static_cast<PngOutput*>(context);
    if (out->failed) return;
    if (std::fwrite(data, 1, size_t(size), out->file) != size_t(size)) {
        out->failed = true;
        out->error = errno ? errno : EIO;
    }
}

}  // namespace

bool write_png_image(const std::string& path, const uint32_t* pixels, int width, int height, bool keep_fourth_byte) {
    if (width <= 0 || height <= 0 || !pixels) {
        errno = EINVAL;
        return false;
    }
    const int channels = keep_fourth_byte ? 4 : 3;
    std::vector<uint8_t> bytes;
    // Widened before multiplying, so the product is not computed in int.
    bytes.resize(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        const uint32_t p = pixels[i];
        uint8_t* q = &bytes[i * size_t(channels)];
        // A pixel 0x80FF4020 becomes the bytes FF 40 20, followed by 80 when the fourth byte is
        // kept.
        q[0] = uint8_t(p >> 16);
        q[1] = uint8_t(p >> 8);
        q[2] = uint8_t(p);
        if (keep_fourth_byte) q[3] = uint8_t(p >> 24);
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    PngOutput out = {file, false, 0};
    const bool encoded =
        stbi_write_png_to_func(write_to_file, &out, width, height, channels, bytes.data(), width * channels) != 0;
    // fclose flushes; a full disk can surface only here.
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    const int close_error = errno;
    if (encoded && !out.failed && closed) return true;
    // Runs before errno is set, since remove can change errno itself.
    std::remove(path.c_str());
    errno = !encoded ? ENOMEM : out.failed ? out.error : close_error ? close_error : EIO;
    return false;
}

// The outputs are assigned only once decoding has succeeded, so on false the caller's values are
// unchanged.
bool read_png_image(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
    const bool read_error = std::ferror(file) != 0;
    std::fclose(file);
    // The decoder takes its length as an int, hence the upper bound.
    if (read_error || data.empty() || data.size() > size_t(INT32_MAX)) return false;
    const int length = int(data.size());
    int w, h, channels;
    if (!stbi_info_from_memory(data.data(), length, &w, &h, &channels) || (channels != 3 && channels != 4) ||
        stbi_is_16_bit_from_memory(data.data(), length)) {
        return false;
    }
    // Asking for 4 gives four bytes per pixel whatever the file holds, while channels still
    // reports the file's own count.
    stbi_uc* rgba = stbi_load_from_memory(data.data(), length, &w, &h, &channels, 4);
    if (!rgba) return false;
    // An opaque file's fourth byte is 0, as the ColorBuffer's is.
    const bool opaque = channels == 3;
    *width = w;
    *height = h;
    pixels.assign(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const stbi_uc* q = &rgba[i * 4];
        // Bytes FF 40 20 from an opaque file give 0x00FF4020.
        pixels[i] = uint32_t(opaque ? 0 : q[3]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
    }
    stbi_image_free(rgba);
    return true;
}
