#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/draw_models.h"
#include "shell/panel.h"

// The panel cycles "dr. model" through exactly the table's entries, and every
// entry is numbered by its position with a caption of the full printed width.
TEST(DrawModels, TableMatchesThePanelAndNumbersItsEntries) {
    EXPECT_EQ(PanelItems[ITEM_DRAW_MODEL].value_count, DRAW_MODEL_COUNT);
    for (int m = 0; m < DRAW_MODEL_COUNT; ++m) {
        EXPECT_EQ(DrawModels[m].number, m);
        EXPECT_EQ(std::strlen(DrawModels[m].name), size_t(DRAW_MODEL_NAME_LENGTH)) << m;
        EXPECT_EQ(DrawModels[m].depth_clear == DepthClear::float_, m == MODEL_FLAT_FLOAT_DEPTH) << m;
    }
    EXPECT_FALSE(draw_model_built(-1));
    EXPECT_FALSE(draw_model_built(DRAW_MODEL_COUNT));
}
