// The PNG coder: exact round trips of all four bytes, opaque files for
// pictures, and a failed write that says why and leaves no file behind.
#include "formats/png_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds no separator, so it relies on TempDir() ending in one.
std::string temp_path(const char* name) {
    return testing::TempDir() + name;
}

// A 5 x 3 image whose every pixel differs in every byte.
std::vector<uint32_t> sample_pixels() {
    std::vector<uint32_t> p(15);
    // The first pixel is 0x01020304 ^ 0x80A0C0E0 = 0x81A2C3E4. The largest factor is 15, so no
    // byte carries into the next, and the top byte runs from 0x81 to 0x8F.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(0x01020304u * (i + 1) ^ 0x80A0C0E0u);
    return p;
}

}  // namespace

TEST(PngImage, KeepingTheFourthByteRoundTripsExactly) {
    const std::vector<uint32_t> pixels = sample_pixels();
    const std::string path = temp_path("png_round_trip.png");
    ASSERT_TRUE(write_png_image(path, pixels.data(), 5, 3, true));
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_png_image(path, back, &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(back, pixels);
    std::remove(path.c_str());
}

TEST(PngImage, PicturesAreOpaqueAndReadBackWithoutTheFourthByte) {
    const std::vector<uint32_t> pixels = sample_pixels();
    const std::string path = temp_path("png_opaque.png");
    ASSERT_TRUE(write_png_image(path, pixels.data(), 5, 3, false));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // 8 signature bytes, 8 for the first chunk's length and type, then width and height with 4
    // each, which puts the depth at 24 and the colour type at 25.
    unsigned char header[26] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    EXPECT_EQ(header[24], 8);  // bit depth
    EXPECT_EQ(header[25], 2);  // colour type: RGB
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_png_image(path, back, &w, &h));
    ASSERT_EQ(back.size(), pixels.size());
    // The dropped byte comes back as 0 and not as 255: 0x81A2C3E4 becomes 0x00A2C3E4.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back[i], pixels[i] & 0x00FFFFFFu) << i;
    std::remove(path.c_str());
}

TEST(PngImage, AWriteThatCannotHappenSaysWhyAndLeavesNothing) {
    const std::vector<uint32_t> pixels = sample_pixels();
    const std::string missing_folder = temp_path("no_such_folder_for_png/x.png");
    // Cleared so that the value checked below comes from this call.
    errno = 0;
    EXPECT_FALSE(write_png_image(missing_folder, pixels.data(), 5, 3, false));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // A width of 0 is refused with EINVAL, and no file may appear at the path.
    EXPECT_FALSE(write_png_image(temp_path("png_empty.png"), pixels.data(), 0, 3, false));
    EXPECT_EQ(errno, EINVAL);
    std::FILE* f = std::fopen(temp_path("png_empty.png").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    // Needed because EXPECT does not stop the test when the file exists after all.
    if (f) std::fclose(f);
}

TEST(PngImage, NotAPngIsNotRead) {
    const std::string path = temp_path("png_not.png");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    EXPECT_FALSE(read_png_image(path, back, &w, &h));
    // An absent file is reported as a plain failure, just like wrong contents.
    EXPECT_FALSE(read_png_image(temp_path("png_absent.png"), back, &w, &h));
    std::remove(path.c_str());
}
