#include "shell/panel_font.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

// The glyph as 16 strings of 8 characters, '#' for ink, read straight from
// the table by the layout formula so a layout fault shows as a wrong shape.
std::array<std::string, 16> render(unsigned char c) {
    std::array<std::string, 16> rows;
    for (int r = 0; r < 16; ++r) {
        uint8_t byte = PanelFont[(c / 16) * 256 + r * 16 + (15 - c % 16)];
        for (int k = 0; k < 8; ++k) rows[r] += (byte >> k & 1) ? '.' : '#';
    }
    return rows;
}

int ink_count(const std::array<std::string, 16>& rows) {
    int n = 0;
    for (const auto& row : rows)
        for (char p : row) n += p == '#';
    return n;
}

TEST(PanelFont, BlankCodesAreAllBackground) {
    for (unsigned char c : {0x00, 0x0A, 0x1F, 0x20, 0x7F, 0x9F})
        for (int r = 0; r < 16; ++r) EXPECT_EQ(panel_font_row(c, r), 0xFF) << "code " << int(c) << " row " << r;
}

TEST(PanelFont, EveryCharacterOfThePanelHasItsOwnInkedGlyph) {
    // Letters, digits, period and slash are what the labels use; distinct
    // glyphs catch a table indexed with the wrong block or column.
    std::set<std::array<std::string, 16>> seen;
    for (int c = 0x21; c <= 0x7E; ++c) {
        auto glyph = render(static_cast<unsigned char>(c));
        EXPECT_GT(ink_count(glyph), 4) << "code " << c;
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << c << " repeats a glyph";
    }
}

TEST(PanelFont, RowHelperFollowsTheLayoutAndGuardsRows) {
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 16; ++r)
            ASSERT_EQ(panel_font_row(static_cast<unsigned char>(c), r),
                      PanelFont[(c / 16) * 256 + r * 16 + (15 - c % 16)]);
    EXPECT_EQ(panel_font_row('A', -1), 0xFF);
    EXPECT_EQ(panel_font_row('A', 16), 0xFF);
}

TEST(PanelFont, CapitalAHasApexLegsAndCrossbar) {
    auto a = render('A');
    int top = 0;
    while (top < 16 && a[top].find('#') == std::string::npos) ++top;
    int bottom = 15;
    while (bottom >= 0 && a[bottom].find('#') == std::string::npos) --bottom;
    ASSERT_LT(top, bottom);
    // A narrow apex in the middle columns, two legs apart at the foot.
    EXPECT_LE(a[top].find('#'), 4u);
    EXPECT_GE(a[top].find('#'), 2u);
    EXPECT_LE(a[top].rfind('#') - a[top].find('#'), 1u);
    EXPECT_LE(a[bottom].find('#'), 1u);
    EXPECT_GE(a[bottom].rfind('#'), 5u);
    EXPECT_EQ(a[bottom][3], '.');
    // Somewhere in the lower half a bar runs from leg to leg.
    bool bar = false;
    for (int r = (top + bottom) / 2; r < bottom; ++r) bar |= a[r].find("#####") != std::string::npos;
    EXPECT_TRUE(bar);
}

TEST(PanelFont, ColumnZeroIsTheLeftEdge) {
    // 'L' is asymmetric: its stem is on the left, so mirrored bits would show.
    auto l = render('L');
    int stem_left = 0, stem_right = 0;
    for (const auto& row : l) {
        stem_left += row[1] == '#';
        stem_right += row[6] == '#';
    }
    EXPECT_GE(stem_left, 8);
    EXPECT_LT(stem_right, stem_left / 2);
}

}  // namespace
