// Reading and writing 32-bit images as RGBA PNG files for golden-frame tests.
// The fourth byte of a pixel is stored as the PNG's alpha, so a round trip is exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool write_rgba_png(const std::string& path, const uint32_t* pixels, int width, int height);
bool read_rgba_png(const std::string& path, std::vector<uint32_t>& pixels, int* width, int* height);
