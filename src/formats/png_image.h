// PNG files of 32-bit images (bytes blue, green, red, fourth): the pictures
// the program and the bench tool write, and the golden frames the tests read
// and write. One implementation for every build (desktop, Windows, browser),
// on the single-header image coders, which need no library of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// With keep_fourth_byte the image is stored as RGBA with the fourth byte as
// alpha, so a round trip is exact; without it as opaque RGB. False when the
// file cannot be written, with errno saying why (ENOMEM when the image could
// not be encoded); a partly written file is removed.
bool write_png_image(const std::string& path, const uint32_t* pixels, int width, int height, bool keep_fourth_byte);
// Reads an 8-bit RGBA file (as written with keep_fourth_byte) or an 8-bit RGB
// one (its fourth bytes 0); false for any other kind and for a file that
// cannot be read or decoded.
bool read_png_image(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height);
