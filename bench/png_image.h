// PNG files of 32-bit images (bytes blue, green, red, fourth): written by the
// bench tool, and read and written by the golden-frame tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// With keep_fourth_byte the image is stored as RGBA with the fourth byte as
// alpha, so a round trip is exact; without it as opaque RGB.
bool write_png_image(const std::string& path, const uint32_t* pixels, int width, int height, bool keep_fourth_byte);
// Reads an RGBA file written with keep_fourth_byte; false for any other kind.
bool read_png_image(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height);
