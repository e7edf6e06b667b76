/*
 * Converts between 32-bit pixel arrays and 8-bit PNG files through libpng, one row at a time. Both
 * functions reorder bytes between the packed pixel and PNG's red, green, blue, alpha order, and
 * both report failure as false after releasing the libpng structs and closing the file. The reader
 * accepts just the four-channel form, so an image written without its fourth byte cannot be read
 * back here.
 */
#include "png_image.h"

#include <png.h>

#include <cstdio>

bool write_png_image(const std::string& path, const uint32_t* pixels, int width, int height, bool keep_fourth_byte) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error callbacks given, libpng reports a later error by jumping back to this setjmp,
    // which then returns nonzero and enters the cleanup. The null tests come first because
    // png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    const int channels = keep_fourth_byte ? 4 : 3;
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8,
                 keep_fourth_byte ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * width + x];
            uint8_t* q = &row[size_t(x) * channels];
            // Pixel 0x80FF4020 becomes the bytes FF 40 20, followed by 80 when the fourth byte is
            // kept.
            q[0] = uint8_t(p >> 16);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p);
            if (keep_fourth_byte) q[3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at fclose, so its result decides success.
    return std::fclose(f) == 0;
}

bool read_png_image(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // The row buffer and the unpacking below assume four bytes per pixel.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    *width = int(png_get_image_width(png, info));
    *height = int(png_get_image_height(png, info));
    pixels.assign(size_t(*width) * *height, 0);
    std::vector<uint8_t> row(size_t(*width) * 4);
    for (int y = 0; y < *height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < *width; ++x) {
            const uint8_t* q = &row[size_t(x) * 4];
            pixels[size_t(y) * *width + x] = uint32_t(q[3]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}
