/*
 * Checks the texture fillers, the bump map builder, the raw image converter and the scroller
 * against hand-picked texels and slow reference versions. The code under test works on the global
 * arrays TextureMap and BumpMap and the generator state RandomState, so each test first sets the
 * globals its result depends on and does not rely on an earlier test. The two reference functions
 * take their array by value and return the changed copy, which is then compared element by element
 * with the global array.
 */
#include "maps/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "maps/random.h"

namespace {

constexpr int N = MAP_SIZE * MAP_SIZE;

uint32_t texel(int row, int column) {
    return TextureMap[row * MAP_SIZE + column];
}

// Every texel different, so a shift shows where each one came from.
void fill_texture_with_indices() {
    for (int i = 0; i < N; ++i) {
        TextureMap[i] = uint32_t(i);
    }
}

// Stripes are 16 columns wide: column 15 is still white, 16 is in the coloured band and 32 is
// white again. The xor pattern repeats the low byte of row ^ column in three channels: 3 ^ 5 = 6
// gives 0x00060606, 256 ^ 0 leaves a low byte of 0, and 511 ^ 1 = 510 gives 0xFE.
TEST(TexturePatterns, TexelsOfEachPattern) {
    struct Case {
        void (*fill)();
        int row, column;
        uint32_t value;
    };
    const Case cases[] = {
        {fill_texture_stripes, 0, 15, 0xFFFFFFFFu},    {fill_texture_stripes, 0, 16, 0x00FF0000u},
        {fill_texture_stripes, 511, 511, 0x00FF0000u}, {fill_texture_stripes, 300, 32, 0xFFFFFFFFu},
        {fill_texture_xor, 3, 5, 0x00060606u},         {fill_texture_xor, 256, 0, 0x00000000u},
        {fill_texture_xor, 0, 255, 0x00FFFFFFu},       {fill_texture_xor, 511, 1, 0x00FEFEFEu},
        {fill_texture_white, 0, 0, 0xFFFFFFFFu},       {fill_texture_white, 511, 511, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // A value that none of the cases expects, so a texel the filler skips cannot pass on what
        // the previous case left there.
        std::fill_n(TextureMap, N, 0x12345678u);
        c.fill();
        EXPECT_EQ(texel(c.row, c.column), c.value) << c.row << "," << c.column;
    }
    // Stripes: every row the same.
    fill_texture_stripes();
    EXPECT_TRUE(std::equal(TextureMap, TextureMap + MAP_SIZE, TextureMap + 511 * MAP_SIZE));
}

// The builder's rule written out with plain modulo arithmetic.
std::vector<uint8_t> smoothed_reference(std::vector<uint8_t> h) {
    // C++ remainders keep the sign of the dividend, so N is added before the second modulo: -1
    // becomes N - 1 and -512 becomes N - 512.
    auto at = [&](int i) -> uint8_t& { return h[size_t(((i % N) + N) % N)]; };
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < N; ++i) {
            // The update is in place, so the left and upper neighbours usually hold this pass's
            // values and the right and lower ones the previous pass's. A separate output buffer
            // would give other heights. The sum is an int of at most 4 * 255 = 1020, so nothing
            // overflows before the shift, which rounds down.
            at(i) = uint8_t((at(i - 1) + at(i + 1) + at(i - 512) + at(i + 512)) >> 2);
        }
    }
    return h;
}

TEST(BumpMap, TextureBrightnessOfWhiteStaysFullAfterSmoothing) {
    fill_texture_white();
    // Clearing first proves that the builder wrote the 255s. White survives smoothing because (4 *
    // 255) >> 2 is 255 again.
    std::fill_n(BumpMap, N, 0);
    build_bump_map(BUMPS_TEXTURE);
    EXPECT_EQ(std::count(BumpMap, BumpMap + N, 255), N);
}

TEST(BumpMap, SmoothingWrapsAroundTheFlatSequence) {
    // One bright texel at the very end: only the wrapped neighbours carry it
    // to the first row and to index 0.
    std::fill_n(TextureMap, N, 0u);
    TextureMap[N - 1] = 0x00FFFFFFu;
    TextureMap[700] = 0x00306090u;  // brightness (0x90 + 0x60 + 0x30) / 3 = 96
    build_bump_map(BUMPS_TEXTURE);
    std::vector<uint8_t> start(N, 0);
    start[N - 1] = 255;
    start[700] = 96;
    const std::vector<uint8_t> expected = smoothed_reference(start);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), BumpMap));
    // In the first pass index 0 reads N - 1 as its left neighbour: (255 + 0 + 0 + 0) >> 2 = 63.
    EXPECT_GT(BumpMap[0], 0);
    EXPECT_GT(BumpMap[511], 0);  // below index 262143's row: row 0 follows row 511
}

TEST(BumpMap, RandomHeightsAreDrawnInIndexOrderThenSmoothed) {
    RandomState = 0x2468;
    std::vector<uint8_t> start(N);
    for (uint8_t& h : start) {
        h = uint8_t(random_range(0, 255));
    }
    // The final state depends on how many numbers were drawn, so comparing it later catches a
    // builder that draws too many or too few, even if the heights match.
    const uint16_t state_after = RandomState;
    const std::vector<uint8_t> expected = smoothed_reference(start);

    // The reference draws advanced the generator; without this reset the builder would start from
    // a different place in the sequence.
    RandomState = 0x2468;
    build_bump_map(BUMPS_RANDOM);
    EXPECT_EQ(RandomState, state_after);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), BumpMap));
}

TEST(RawTexture, ConvertsBlueGreenRedInFileOrderAndRefusesShortImages) {
    // One byte more than needed, to show that a longer image is accepted while one byte less is
    // refused.
    std::vector<uint8_t> file(RAW_TEXTURE_BYTES + 1);
    for (size_t i = 0; i < file.size(); ++i) {
        file[i] = uint8_t(i * 7 + 3);
    }
    std::fill_n(TextureMap, N, 0xABABABABu);
    EXPECT_FALSE(convert_raw_texture(file.data(), RAW_TEXTURE_BYTES - 1));
    // A refused image must leave the texture untouched, not partly converted.
    EXPECT_EQ(std::count(TextureMap, TextureMap + N, 0xABABABABu), N);

    ASSERT_TRUE(convert_raw_texture(file.data(), file.size()));
    for (int k : {0, 1, 512, N - 1}) {
        const uint8_t* p = &file[size_t(k) * 3];
        // The first byte of each triple lands in the lowest bits and the top byte is 0. Texel 0
        // has bytes 3, 10 and 17, giving 0x00110A03.
        EXPECT_EQ(TextureMap[k], uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) << k;
    }
}

// The scroll rule written out as its loops: rows first, then columns.
std::vector<uint32_t> scrolled_reference(std::vector<uint32_t> t, int dx, int dy) {
    auto px = [&](int r, int c) -> uint32_t& { return t[size_t(r) * 512 + size_t(c)]; };
    // The loop direction makes sure a row is read before it is overwritten. Rows with no source
    // keep their content: dy = 3 fills rows 0 to 508 and leaves 509 to 511. With a shift of 512 or
    // more the loop body never runs.
    if (dy > 0) {
        for (int r = 0; r <= 511 - dy; ++r)
            for (int c = 0; c < 512; ++c) px(r, c) = px(r + dy, c);
    } else if (dy < 0) {
        for (int r = 511; r >= -dy; --r)
            for (int c = 0; c < 512; ++c) px(r, c) = px(r + dy, c);
    }
    // Columns move after rows and read the already shifted rows, which matters for what remains in
    // the corners of a diagonal scroll.
    if (dx > 0) {
        for (int r = 0; r < 512; ++r)
            for (int c = 0; c <= 511 - dx; ++c) px(r, c) = px(r, c + dx);
    } else if (dx < 0) {
        for (int r = 0; r < 512; ++r)
            for (int c = 511; c >= -dx; --c) px(r, c) = px(r, c + dx);
    }
    return t;
}

TEST(ScrollTexture, OneColumnToTheRightKeepsColumnZero) {
    // A right-drag one pixel to the right: previous x - current x = -1.
    fill_texture_with_indices();
    scroll_texture(-1, 0);
    for (int r : {0, 200, 511}) {
        EXPECT_EQ(texel(r, 0), uint32_t(r * 512)) << r;
        for (int c : {1, 2, 511}) {
            EXPECT_EQ(texel(r, c), uint32_t(r * 512 + c - 1)) << r << "," << c;
        }
    }
}

TEST(ScrollTexture, MatchesTheRowThenColumnLoops) {
    struct Case {
        int16_t dx, dy;
    };
    // The list includes 511, the largest shift that still moves something, and the limits of
    // int16_t, where -32768 has no positive counterpart in the same type.
    const Case cases[] = {{1, 0},   {0, 3},    {0, -2},  {5, -7},     {-3, 4},         {511, 0},    {0, -511},
                          {512, 0}, {-512, 0}, {0, 512}, {600, -600}, {-32768, 32767}, {0, -32768}, {-1, 511}};
    std::vector<uint32_t> start(N);
    for (int i = 0; i < N; ++i) {
        start[size_t(i)] = uint32_t(i);
    }
    for (const Case& c : cases) {
        fill_texture_with_indices();
        scroll_texture(c.dx, c.dy);
        const std::vector<uint32_t> expected = scrolled_reference(start, c.dx, c.dy);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), TextureMap)) << c.dx << "," << c.dy;
    }
    // A shift of 512 or more leaves the content as it was.
    fill_texture_with_indices();
    scroll_texture(512, -512);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), TextureMap));
}

}  // namespace
