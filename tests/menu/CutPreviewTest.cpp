// The cut preview's lines over the selected picture, and the category grid's order.
#include "menu/CutPreview.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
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

// The rows the preview draws: one band of vertical lines per row, and rows - 1 horizontal lines
// under each column (both must agree).
int DrawnRows(const std::vector<CutLine>& lines, int across) {
    std::set<float> rowBottoms;
    std::map<float, int> perColumn;
    for (const CutLine& line : lines) {
        if (line.vertical) {
            rowBottoms.insert(line.anchoredPosition.y);
        } else {
            ++perColumn[line.anchoredPosition.x];
        }
    }
    const int rows = static_cast<int>(rowBottoms.size());
    for (const auto& [left, count] : perColumn) {
        EXPECT_EQ(count, rows - 1) << "horizontal lines under the column from " << left;
    }
    EXPECT_TRUE(perColumn.empty() || static_cast<int>(perColumn.size()) == across);
    return rows;
}

TEST(CutPreview, DrawsTheBoardsRowsForEveryPictureAndWidth) {
    // Square, landscape, portrait and odd sizes; the square ones at some widths are where a float
    // division of the height by the cell width once gave one row fewer than the board.
    const int pictures[][2] = {{512, 512},   {1000, 1000}, {1024, 1024}, {1080, 1080}, {2048, 2048},
                               {1023, 1023}, {1920, 1080}, {4000, 3000}, {1000, 700},  {1024, 768},
                               {2000, 1000}, {1080, 1920}, {700, 1000},  {3000, 4000}, {512, 2048},
                               {999, 777},   {777, 999},   {1001, 333},  {333, 1001},  {4001, 2999}};
    int boards = 0;
    for (const auto& picture : pictures) {
        for (int across = 4; across <= 40; ++across) {
            SCOPED_TRACE(testing::Message() << picture[0] << "x" << picture[1] << " cut " << across);
            const int boardRows = CalculateDevisions(picture[0], picture[1], across, 0.5f).devisionHeight;
            Random random(1);
            const auto lines =
                CutPreviewLines(picture[0], picture[1], across, {300.0f, 300.0f}, 0.3f, random);
            EXPECT_EQ(DrawnRows(lines, across), boardRows);
            ++boards;
        }
    }
    EXPECT_EQ(boards, 20 * 37);
}

TEST(CutPreview, RowsFollowTheHalfCellLeftoverAndAStripDrawsNothing) {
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
        {1000, 1000, 6, 7},    // 166 px whole cells: 6 of them and 4 px, but 166.67 leaves ~166.7
        {800, 50, 4, 0},       // a strip: no row at all, so no lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " cut " + std::to_string(c.across));
        Random random(1);
        const auto lines = CutPreviewLines(c.w, c.h, c.across, {300.0f, 200.0f}, 0.3f, random);
        EXPECT_EQ(DrawnRows(lines, c.across), c.rows);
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
