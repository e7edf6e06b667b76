/*
 * Checks the loading of a raw texture chosen in a file dialog, without starting the shell. Set-up
 * fills the texture with a marker value and makes a directory for the test. The tests write files
 * whose bytes follow from a salt, queue the paths as dialog answers and call the loader, then look
 * at the texture, the file buffer and the binding's record of boxes and repaints.
 */
#include "shell/raw_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maps/textures.h"
#include "shell/platform/headless/headless.h"

namespace {

constexpr int N = MAP_SIZE * MAP_SIZE;
// The top byte is not zero, while that of an expected texel is, so a correctly loaded texel cannot
// equal this marker.
constexpr uint32_t KEPT = 0x5A5A5A5Au;

class RawTextureLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset(640, 360);
        std::fill_n(TextureMap, N, KEPT);
        dir_ = std::filesystem::temp_directory_path() /
               ("tessaline-raw-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A file of size bytes, byte i = (i + salt) mod 256.
    std::string write_file(const char* name, size_t size, int salt) {
        std::vector<char> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = char(uint8_t(i + size_t(salt)));
        }
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test loads it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
        return path;
    }

    // File bytes fill a texel from the low end: texel 1 with salt 9 has bytes 12, 13 and 14,
    // giving 0x000E0D0C. Texel 85 with salt 1 starts at 256, which wraps to 0.
    static uint32_t expected_texel(int k, int salt) {
        const auto b = [&](int j) { return uint32_t(uint8_t(3 * k + j + salt)); };
        return b(0) | b(1) << 8 | b(2) << 16;
    }

    static bool texture_from(int salt) {
        for (int k = 0; k < N; ++k) {
            if (TextureMap[k] != expected_texel(k, salt)) return false;
        }
        return true;
    }

    // Counting the whole map also catches a load that fails after writing part of it.
    static bool texture_kept() { return std::count(TextureMap, TextureMap + N, KEPT) == N; }

    std::filesystem::path dir_;
};

TEST_F(RawTextureLoad, LongerFileLoadsThroughTheDialogAndIgnoresItsTail) {
    headless_dialog_answers({write_file("long.raw", RAW_TEXTURE_BYTES + 1, 9)});
    load_raw_texture();
    ASSERT_EQ(Headless.dialogs.size(), 1u);
    const DialogRequest& d = Headless.dialogs[0];
    EXPECT_EQ(d.start_folder, std::filesystem::current_path().string());
    EXPECT_EQ(d.filter_names, (std::vector<std::string>{"raw file 512X512 (*.raw)", "All files (*.*)"}));
    EXPECT_EQ(d.filter_patterns, (std::vector<std::string>{"*.raw", "*.*"}));
    EXPECT_TRUE(Headless.message_boxes.empty());
    // The repaint goes with a successful load; failed and cancelled ones leave the count at 0.
    EXPECT_EQ(Headless.repaints, 1);
    EXPECT_TRUE(texture_from(9));
    EXPECT_EQ(RawFileBuffer.size, RAW_TEXTURE_BYTES + 1);
}

TEST_F(RawTextureLoad, EveryFailureShowsTheMessageAndKeepsTheTexture) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"one byte short", write_file("short.raw", RAW_TEXTURE_BYTES - 1, 0)},
        {"empty", write_file("empty.raw", 0, 0)},
        {"missing", (dir_ / "missing.raw").string()},
        {"a directory", dir_.string()},
    };
    for (const Case& c : cases) {
        // Clears the previous case's boxes. The texture is not refilled, so the marker has to
        // survive all four cases.
        headless_reset(640, 360);
        headless_dialog_answers({c.path});
        load_raw_texture();
        EXPECT_EQ(Headless.message_boxes, std::vector<std::string>{RAW_TEXTURE_ERROR_TEXT}) << c.what;
        EXPECT_EQ(Headless.message_box_styles, std::vector<MessageStyle>{MessageStyle::file_error}) << c.what;
        EXPECT_EQ(Headless.repaints, 0) << c.what;
        EXPECT_TRUE(texture_kept()) << c.what;
    }
}

TEST_F(RawTextureLoad, TwoLoadsInARowThenAFailedOneKeepsTheSecond) {
    // The salts differ, so a texture left over from the first file fails the check for the second.
    // The first file's 100 extra bytes let the size check see the buffer shrink.
    headless_dialog_answers({write_file("a.raw", RAW_TEXTURE_BYTES + 100, 1), write_file("b.raw", RAW_TEXTURE_BYTES, 2),
                             write_file("c.raw", 1000, 3)});
    load_raw_texture();
    EXPECT_TRUE(texture_from(1));
    load_raw_texture();
    EXPECT_TRUE(texture_from(2));
    EXPECT_EQ(RawFileBuffer.size, RAW_TEXTURE_BYTES);  // resized to the second file
    EXPECT_EQ(Headless.repaints, 2);
    EXPECT_TRUE(Headless.message_boxes.empty());
    load_raw_texture();
    EXPECT_EQ(Headless.message_boxes.size(), 1u);
    EXPECT_TRUE(texture_from(2));
}

// Unlike a file that cannot be loaded, a cancelled dialog brings up no message.
TEST_F(RawTextureLoad, CancelledDialogDoesNothing) {
    headless_dialog_answers({""});
    load_raw_texture();
    EXPECT_EQ(Headless.dialogs.size(), 1u);
    EXPECT_TRUE(Headless.message_boxes.empty());
    EXPECT_EQ(Headless.repaints, 0);
    EXPECT_TRUE(texture_kept());
}

}  // namespace
