// The cut preview's lines over the selected picture, and the category grid's order.
#include "menu/CutPreview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "board/BoardLayout.h"
#include "menu/Catalogue.h"

namespace pm {
namespace {

TEST(CutPreview, ASquarePictureCutFourAcrossShowsThreeLinesInEachRowAndColumn) {
    Random random(3);
    const glm::vec2 widget{400.0f, 400.0f};
    const std::vector<CutLine> lines = CutPreviewLines(512, 512, 4, widget, 0.3f, random);
    std::map<float, std::vector<float>> verticalByRow;    // row top → x of each line
    std::map<float, std::vector<float>> horizontalByCol;  // column left → y of each line
    int flipped = 0;
    for (const CutLine& line : lines) {
        flipped += line.flipped ? 1 : 0;
        if (line.vertical) {
            verticalByRow[line.anchoredPosition.y].push_back(line.anchoredPosition.x);
            EXPECT_FLOAT_EQ(line.size.y, 100.0f);
            EXPECT_FLOAT_EQ(line.size.x, 30.0f);
        } else {
            horizontalByCol[line.anchoredPosition.x].push_back(line.anchoredPosition.y);
            EXPECT_FLOAT_EQ(line.size.x, 100.0f);
            EXPECT_FLOAT_EQ(line.size.y, 30.0f);
        }
    }
    const std::vector<float> inner{100.0f, 200.0f, 300.0f};
    ASSERT_EQ(verticalByRow.size(), 4u);
    for (float top : {-100.0f, -200.0f, -300.0f, -400.0f}) {
        EXPECT_EQ(verticalByRow[top], inner) << "row ending at " << top;
    }
    ASSERT_EQ(horizontalByCol.size(), 4u);
    for (float left : {0.0f, 100.0f, 200.0f, 300.0f}) {
        EXPECT_EQ(horizontalByCol[left], inner) << "column from " << left;
    }
    // Flips vary the look: some lines are mirrored, some are not.
    EXPECT_GT(flipped, 0);
    EXPECT_LT(flipped, static_cast<int>(lines.size()));
}

TEST(CutPreview, RowsMatchTheBoardsRuleIncludingTheHalfCellLeftover) {
    struct Case {
        int w, h, across, rows;
    };
    const Case cases[] = {
        {1000, 1000, 10, 10},  // whole cells
        {1000, 1040, 10, 10},  // 40 px left over: less than half a cell
        {1000, 1060, 10, 11},  // 60 px: more than half, an extra row
        {1000, 1050, 10, 10},  // exactly half: no extra row
        {1024, 768, 7, 5},     // 146.3 px cells: 5 whole, 36 px left
        {1024, 1024, 10, 11},  // the board's float arithmetic: 102.4 px cells, 102.4 left (> half)
        {800, 50, 4, 0},       // a strip: no row at all, so no lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " cut " + std::to_string(c.across));
        EXPECT_EQ(PreviewRows(c.w, c.h, c.across), c.rows);
        EXPECT_EQ(PreviewRows(c.w, c.h, c.across),
                  CalculateDevisions(c.w, c.h, c.across, 1.0f).devisionHeight);
        Random random(1);
        const auto lines = CutPreviewLines(c.w, c.h, c.across, {300.0f, 200.0f}, 0.3f, random);
        const std::size_t expected =
            c.rows == 0 ? 0 : static_cast<std::size_t>(c.rows * (c.across - 1) + c.across * (c.rows - 1));
        EXPECT_EQ(lines.size(), expected);
    }
}

TEST(CategoryOrder, PricedCategoriesTakeEverySecondPlaceAndLateOnesGoOnTop) {
    struct Case {
        const char* what;
        std::vector<bool> priced;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"none priced keeps catalogue order", {false, false, false, false}, {0, 1, 2, 3}},
        {"the built-in catalogue: two priced at the end",
         {false, false, false, false, false, false, true, true},
         {0, 6, 1, 7, 2, 3, 4, 5}},
        {"a priced first category does not move", {true, false, false}, {0, 1, 2}},
        {"priced second stays second", {false, true, false, true}, {0, 1, 2, 3}},
        {"fifteenth and later on top, newest first",
         std::vector<bool>(16, false),
         {15, 14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CategoryOrder(c.priced), c.order);
    }
}

}  // namespace
}  // namespace pm
