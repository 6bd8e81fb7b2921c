#include "board/BoardLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "board/PieceShapes.h"
#include "localization/Notices.h"

namespace pm {
namespace {

struct GridCase {
    int width, height, devision;
    float aspect;
    int rows, pw, ph;
    float startX, startY;
    double orthoSize;
};

TEST(BoardGrid, RowsStartPointCellPixelsAndCameraSize) {
    const GridCase cases[] = {
        // Remainder 75 above half of 125: one more row.
        {1000, 700, 8, 0.5f, 6, 125, 116, -3.5f, -2.5f, 8 * 1.115 / 1.0 + 8 / 2.25},
        // Remainder 120, exactly half a cell: no extra row. Landscape screen: second formula.
        {1920, 1080, 8, 16.0f / 9.0f, 4, 240, 270, -3.5f, -1.5f, 8 / 2.25 + 4 * 0.5575},
        {1024, 1024, 8, 0.5f, 8, 128, 128, -3.5f, -3.5f, 8 * 1.115 + 8 / 2.25},
        {1024, 1024, 16, 2.0f, 16, 64, 64, -7.5f, -7.5f, 16 / 2.25 + 16 * 0.5575},
        // 102.4 is held as 102.4000015: 10 rows of 102 plus one for the remainder of ~102.4.
        {1024, 1024, 10, 0.5f, 11, 102, 93, -4.5f, -5.0f, 10 * 1.115 + 10 / 2.25},
        // Remainder ~51.19999 stays below half of 102.4000015.
        {1024, 768, 10, 0.5f, 7, 102, 109, -4.5f, -3.0f, 10 * 1.115 + 10 / 2.25},
        // Portrait picture (whole aspect 0): always the second formula.
        {700, 1000, 8, 0.5f, 11, 87, 90, -3.5f, -5.0f, 8 / 2.25 + 11 * 0.5575},
        // Aspect 1 is not below the whole aspect 1 of a 1000 x 700 picture.
        {1000, 700, 8, 1.0f, 6, 125, 116, -3.5f, -2.5f, 8 / 2.25 + 6 * 0.5575},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " cut " << c.devision << " aspect " << c.aspect);
        const BoardGrid grid = CalculateDevisions(c.width, c.height, c.devision, c.aspect);
        EXPECT_EQ(grid.devision, c.devision);
        EXPECT_EQ(grid.devisionHeight, c.rows);
        EXPECT_EQ(grid.cellPixelWidth, c.pw);
        EXPECT_EQ(grid.cellPixelHeight, c.ph);
        EXPECT_EQ(grid.startPoint, glm::vec2(c.startX, c.startY));
        EXPECT_NEAR(grid.orthographicSize, c.orthoSize, 1e-4);
    }
}

TEST(BoardGrid, CellCentresSpanTheBoardAroundTheOrigin) {
    const BoardGrid grid = CalculateDevisions(1000, 700, 8, 0.5f);
    EXPECT_EQ(CellCentre(grid, 0, 0), glm::vec2(-3.5f, -2.5f));
    EXPECT_EQ(CellCentre(grid, 7, 5), glm::vec2(3.5f, 2.5f));
}

TEST(BoardGrid, PictureNarrowerThanTheCutGivesNoRows) {
    const BoardGrid grid = CalculateDevisions(5, 700, 8, 0.5f);
    EXPECT_EQ(grid.devisionHeight, 0);
    EXPECT_EQ(grid.cellPixelHeight, 0);
}

TEST(BoardRefusal, BoardsThatCannotBePlayedAreRefusedWithTheReason) {
    struct Case {
        int width, height, devision;
        const char* reason;  // a phrase of the refusal; null: playable
    };
    const Case cases[] = {
        {1000, 700, 8, nullptr},
        {112, 112, 14, nullptr},  // the smallest square picture at 14 across: 8-pixel cells
        {111, 112, 14, "7 pixels wide"},
        {4000, 10, 8, "no row"},       // more than twice 8 times as wide as tall
        {8, 8, 5, "1 pixels wide"},    // its rows would be 0 pixels high
        {5, 700, 8, "0 pixels wide"},  // narrower than the cut
        {64, 63, 8, "7 pixels high"},  // 8-pixel columns, but the remainder adds an eighth row
        {14, 8192, 14, "1 pixels wide"},
        {1400, 8192, 14, "82 rows"},
        {1400, 5600, 14, nullptr},  // four times as tall as wide: 56 rows, the most
        {100, 4096, 4, "164 rows"},
        {4096, 4096, 56, "pieces"},  // a saved record may carry any cut
        {400, 400, 0, "cannot be cut"},
        {0, 400, 4, "cannot be cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cut " << c.devision);
        const std::optional<std::string> refusal = BoardRefusal(c.width, c.height, c.devision);
        if (c.reason == nullptr) {
            EXPECT_FALSE(refusal) << *refusal;
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
        }
    }
}

// A record that reaches the board must fit it and hold only values a board can have: what is
// wrong is said in full (which list, which piece, which side), and the player's key tells a record
// of another board from a damaged one.
TEST(SavedRecordRefusal, HostileRecordsAreRefusedWithTheirReason) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto good = [] {
        SaveStruct r;
        r.devisions = 4;  // 400 x 400: 16 pieces
        r.rotationList.emplace();
        for (int k = 0; k < 16; ++k) {
            r.states.push_back(std::make_shared<EdgeStateArray>(EdgeStateArray{1, -1, 0, 1}));
            r.puzzleList.push_back({static_cast<float>(k) - 8.0f, 3.5f, 0.0f});
            r.rotationList->push_back({0.0f, 0.0f, 270.0f});
        }
        return r;
    };
    struct Case {
        const char* what;
        void (*spoil)(SaveStruct&);
        const char* words;  // a phrase of the refusal; null: it can be continued
        std::string_view notice;
    };
    const Case cases[] = {
        {"as saved", [](SaveStruct&) {}, nullptr, {}},
        {"without angles", [](SaveStruct& r) { r.rotationList.reset(); }, nullptr, {}},
        {"a null row of states", [](SaveStruct& r) { r.states[3] = nullptr; }, nullptr, {}},
        {"damage past the board's pieces",
         [](SaveStruct& r) {
             r.puzzleList.push_back({nan, 0.0f, 0.0f});
             r.states.push_back(std::make_shared<EdgeStateArray>(EdgeStateArray{9, 9, 9, 9}));
         },
         nullptr,
         {}},
        {"no edge states", [](SaveStruct& r) { r.states.clear(); },
         "it has edge states for 0 pieces, and the board has 16", Notices::kSavedPuzzleMismatch},
        {"a place short", [](SaveStruct& r) { r.puzzleList.pop_back(); },
         "it has places for 15 pieces, and the board has 16", Notices::kSavedPuzzleMismatch},
        {"angles for three", [](SaveStruct& r) { r.rotationList->resize(3); },
         "it has angles for 3 pieces, and the board has 16", Notices::kSavedPuzzleMismatch},
        {"a state of 7", [](SaveStruct& r) { (*r.states[5])[1] = 7; },
         "piece 5 has the edge state 7 on its right side", Notices::kSavedPuzzleDamaged},
        {"the most negative state",
         [](SaveStruct& r) { (*r.states[15])[3] = std::numeric_limits<int>::min(); },
         "edge state -2147483648 on its left side", Notices::kSavedPuzzleDamaged},
        {"a place that is not a number", [](SaveStruct& r) { r.puzzleList[2].x = nan; },
         "piece 2's place (nan, 3.5, 0) is not a number", Notices::kSavedPuzzleDamaged},
        {"an endless place", [](SaveStruct& r) { r.puzzleList[0].z = -inf; },
         "piece 0's place (-8, 3.5, -inf) is not a number", Notices::kSavedPuzzleDamaged},
        {"a place out of reach", [](SaveStruct& r) { r.puzzleList[9].y = 1e30f; },
         "lies farther than 100000 from the board", Notices::kSavedPuzzleDamaged},
        {"an angle that is not a number", [](SaveStruct& r) { (*r.rotationList)[4].z = nan; },
         "piece 4's angle (0, 0, nan) is not a number", Notices::kSavedPuzzleDamaged},
        {"a cut of 0", [](SaveStruct& r) { r.devisions = 0; }, "cannot be cut", Notices::kCannotCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveStruct record = good();
        c.spoil(record);
        const std::optional<SavedBoardRefusal> refusal = SavedRecordRefusal(record, 400, 400);
        if (c.words == nullptr) {
            EXPECT_FALSE(refusal) << refusal->words;
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->words.find(c.words), std::string::npos) << refusal->words;
        EXPECT_EQ(refusal->notice, c.notice);
    }
}

TEST(BoardRefusal, PhonesKeepTheirWidthsAndTheDesktopPlaysBigBoards) {
    EXPECT_TRUE(kDesktopBoards);  // this build is the desktop's
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        const int widest = desktop ? 40 : 14;
        EXPECT_EQ(MaxOfferedDevision(desktop), widest);
        EXPECT_FALSE(IsOfferedDevision(kMinDevision - 1, desktop));
        EXPECT_TRUE(IsOfferedDevision(kMinDevision, desktop));
        EXPECT_TRUE(IsOfferedDevision(widest, desktop));
        EXPECT_FALSE(IsOfferedDevision(widest + 1, desktop));
        EXPECT_EQ(MaxBoardPieces(desktop), widest * kMaxBoardRows);
    }
    struct Case {
        int width, height, devision;
        bool phone, desktop;  // playable on each
    };
    const Case cases[] = {
        {4000, 3000, 40, false, true},   // a photograph at 40 across: 40 x 30 = 1,200 pieces
        {3000, 4000, 40, false, true},   // the same standing up: 40 x 53 = 2,120
        {1400, 5600, 14, true, true},    // 14 x 56 = 784, the most a phone plays
        {2800, 5600, 28, false, true},   // 28 x 56 = 1,568
        {4000, 5600, 40, false, true},   // 40 x 56 = 2,240, the most the desktop plays
        {4000, 5700, 40, false, false},  // 57 rows
        {4096, 4096, 56, false, false},  // 56 x 56 = 3,136, past both caps
        {1024, 1024, 40, false, true},   // 25-pixel cells, 41 rows: 1,640 pieces
        {300, 300, 40, false, false},    // 7-pixel cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cut " << c.devision);
        EXPECT_EQ(!BoardRefusal(c.width, c.height, c.devision, false), c.phone);
        EXPECT_EQ(!BoardRefusal(c.width, c.height, c.devision, true), c.desktop);
        EXPECT_EQ(!BoardRefusal(c.width, c.height, c.devision), c.desktop);  // the build's own rule
    }
    EXPECT_EQ(BoardPieceCount(4000, 3000, 40), 1200);
    EXPECT_EQ(BoardPieceCount(3000, 4000, 40), 2120);
    EXPECT_EQ(BoardPieceCount(1024, 1024, 10), 110);
    EXPECT_EQ(BoardPieceCount(4000, 10, 8), 0);
}

TEST(BoardRefusal, SweepOfSmallSquarePicturesAcrossEveryCut) {
    // Without the rule, square pictures of 6 to 27 pixels give pieces 0 pixels high at 36 pairs
    // of size and cut; every one of them, and every board the grid gives no row, is refused.
    // Whatever is accepted has cells of at least the minimum inside the picture, and a picture
    // with room for two more rows of full-size cells (the float cell width adds up to one more row
    // than the picture holds) is never refused.
    int zeroHigh = 0;
    for (int side = 6; side <= 200; ++side) {
        for (int devision = 4; devision <= 14; ++devision) {
            SCOPED_TRACE(testing::Message() << side << "x" << side << " cut " << devision);
            const BoardGrid grid = CalculateDevisions(side, side, devision, 0.5f);
            const bool degenerate = grid.devisionHeight < 1 || grid.cellPixelHeight < 1;
            zeroHigh += side <= 27 && grid.devisionHeight >= 1 && grid.cellPixelHeight == 0 ? 1 : 0;
            const std::optional<std::string> refusal = BoardRefusal(side, side, devision);
            if (degenerate) {
                EXPECT_TRUE(refusal);
            }
            if (!refusal) {
                EXPECT_GE(grid.cellPixelWidth, kMinCellPixels);
                EXPECT_GE(grid.cellPixelHeight, kMinCellPixels);
                EXPECT_LE(grid.devisionHeight * grid.cellPixelHeight, side);
                EXPECT_LE(devision * grid.cellPixelWidth, side);
            }
            if (side >= kMinCellPixels * (devision + 2)) {
                EXPECT_FALSE(refusal) << *refusal;
            }
        }
    }
    EXPECT_EQ(zeroHigh, 36);
}

TEST(GenerateStates, BordersStraightNeighboursOppositeNoInnerZero) {
    const std::pair<int, int> grids[] = {{1, 1}, {1, 4}, {4, 1}, {2, 2}, {3, 5}, {8, 6}};
    for (const auto& [columns, rows] : grids) {
        for (std::uint64_t seed : {1u, 7u, 12345u}) {
            SCOPED_TRACE(testing::Message() << columns << " x " << rows << " seed " << seed);
            Random random(seed);
            const std::vector<EdgeStates> states = GenerateStates(columns, rows, random);
            ASSERT_EQ(states.size(), static_cast<std::size_t>(columns * rows));
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    const EdgeStateArray& s = *states[r * columns + c];
                    SCOPED_TRACE(testing::Message() << "piece (" << c << ", " << r << ")");
                    EXPECT_EQ(s[kSideUp] == 0, r == rows - 1);
                    EXPECT_EQ(s[kSideDown] == 0, r == 0);
                    EXPECT_EQ(s[kSideLeft] == 0, c == 0);
                    EXPECT_EQ(s[kSideRight] == 0, c == columns - 1);
                    for (std::int32_t v : s) {
                        EXPECT_TRUE(v == 1 || v == -1 || v == 0) << v;
                    }
                    if (r + 1 < rows) {
                        EXPECT_EQ(s[kSideUp], -(*states[(r + 1) * columns + c])[kSideDown]);
                    }
                    if (c + 1 < columns) {
                        EXPECT_EQ(s[kSideRight], -(*states[r * columns + c + 1])[kSideLeft]);
                    }
                }
            }
        }
    }
}

TEST(GenerateStates, ArraysAreDistinctAndShared) {
    Random random(3);
    const std::vector<EdgeStates> states = GenerateStates(3, 3, random);
    const EdgeStates held = states[4];
    (*held)[kSideUp] = 5;
    EXPECT_EQ((*states[4])[kSideUp], 5);
    EXPECT_NE(states[4].get(), states[5].get());
}

TEST(Margins, CornerPieceWithTabUpAndBlankRight) {
    const BoardGrid grid = CalculateDevisions(1000, 700, 8, 0.5f);  // pw 125, ph 116
    const MarginFactors factors = kRecommendedFactors[kType1Puzzle];
    const MarginAmounts amounts = CalculateMarginAmounts(grid.cellPixelWidth, grid.cellPixelHeight,
                                                         factors.innerFactor, factors.outerFactor);
    EXPECT_EQ(amounts.tabAcross, 20);   // 116 * 1.175 - 116 = 20.3
    EXPECT_EQ(amounts.blankAcross, 3);  // 116 * (1 + 8/270) - 116 = 3.44
    EXPECT_EQ(amounts.tabAlong, 21);    // 125 * 0.175 = 21.875
    EXPECT_EQ(amounts.blankAlong, 3);   // 3.70

    const std::array<int, 4> margins = PieceMargins({1, -1, 0, 0}, amounts);
    EXPECT_EQ(margins, (std::array<int, 4>{20, 3, 0, 0}));
    const BlockRect block = TextureBlockRect(0, 0, grid.cellPixelWidth, grid.cellPixelHeight, margins);
    EXPECT_EQ(block.x, 0);
    EXPECT_EQ(block.y, 0);
    EXPECT_EQ(block.width, 125 + 3);
    EXPECT_EQ(block.height, 116 + 20);

    // An inner piece reaches into its left and lower neighbours' pixels.
    const BlockRect inner = TextureBlockRect(2, 1, 125, 116, PieceMargins({-1, 1, 1, -1}, amounts));
    EXPECT_EQ(inner.x, 250 - 3);
    EXPECT_EQ(inner.y, 116 - 20);
    EXPECT_EQ(inner.width, 125 + 21 + 3);
    EXPECT_EQ(inner.height, 116 + 3 + 20);
}

// Counts slots per row, rows in the order they are filled.
std::vector<std::pair<float, int>> RowsOf(const std::vector<glm::vec2>& slots) {
    std::vector<std::pair<float, int>> rows;
    for (const glm::vec2& s : slots) {
        if (rows.empty() || rows.back().first != s.y) {
            rows.emplace_back(s.y, 0);
        }
        ++rows.back().second;
    }
    return rows;
}

TEST(ScatterSlots, FortyEightPiecesOnAPortraitScreen) {
    const float size = CalculateDevisions(1000, 700, 8, 0.5f).orthographicSize;  // about 12.48
    const float yTop = 9.0f;
    const float yBottom = -9.0f;
    const std::vector<glm::vec2> slots = ScatterSlots(size, 0.5f, 48, yTop, yBottom);
    ASSERT_EQ(slots.size(), 48u);

    const float x0 = slots[0].x;
    EXPECT_NEAR(x0, 0.25 - (size * 0.5 - 0.5575), 1e-5);              // about -5.43
    EXPECT_NEAR(slots[1].x - x0, (2 * size * 0.5 - 0.5) / 10, 1e-4);  // pitch about 1.20

    const std::vector<std::pair<float, int>> rows = RowsOf(slots);
    ASSERT_EQ(rows.size(), 6u);
    const float expectedY[] = {yTop, yTop - 1.115f, yTop - 2.23f, yBottom, yBottom + 1.115f, yBottom + 2.23f};
    const int expectedCount[] = {10, 10, 4, 10, 10, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(rows[i].first, expectedY[i], 1e-5) << "row " << i;
        EXPECT_EQ(rows[i].second, expectedCount[i]) << "row " << i;
    }
    for (const glm::vec2& s : slots) {
        EXPECT_GE(s.x, x0);
        EXPECT_LE(s.x, -x0);
    }
}

TEST(ScatterSlots, OddCountPutsTheExtraPieceInTheBottomBand) {
    const std::vector<glm::vec2> slots = ScatterSlots(12.4756f, 0.5f, 7, 9.0f, -9.0f);
    ASSERT_EQ(slots.size(), 7u);
    int top = 0;
    for (const glm::vec2& s : slots) {
        top += s.y > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(top, 3);
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// Every piece of a fresh scatter lies whole inside the view the board opens with (the camera at
// the origin at the board's size, which its limits always reach), at every width from 4 to 40, turned or not,
// on phone and desktop window shapes and on pictures from a tall strip to a panorama.
TEST(ScatterSlots, EveryPieceLandsInViewAtEveryWidth) {
    float reach = 0.0f;  // how far a tab reaches past its cell, in cells (the piece is 1 unit)
    for (const MarginFactors& f : kRecommendedFactors) {
        reach = std::max({reach, f.outerFactor - 1.0f, f.innerFactor - 1.0f});
    }
    const float half = 0.5f + reach;  // a quarter turn keeps the same square bound
    EXPECT_LE(half, kScatteredPieceReach + 1e-6f);
    const int windows[][2] = {{360, 640}, {540, 960}, {1280, 720}, {800, 600}, {1000, 1000}, {2560, 1080}};
    const int pictures[][2] = {{4000, 3000}, {3000, 4000}, {1000, 700},
                               {1024, 1024}, {1400, 5600}, {4000, 1500}};
    int boards = 0;
    for (const auto& window : windows) {
        const float aspect = static_cast<float>(window[0]) / static_cast<float>(window[1]);
        for (const auto& picture : pictures) {
            for (int devision = kMinDevision; devision <= kMaxDesktopDevision; ++devision) {
                if (BoardRefusal(picture[0], picture[1], devision)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << picture[0] << "x" << picture[1] << " cut " << devision
                                                << " at " << window[0] << "x" << window[1]);
                const BoardGrid grid = CalculateDevisions(picture[0], picture[1], devision, aspect);
                const int n = devision * grid.devisionHeight;
                const float size = grid.orthographicSize;
                const BandStarts bands = ScatterBandStarts(size);
                const std::vector<glm::vec2> slots = ScatterSlots(size, aspect, n, bands.yTop, bands.yBottom);
                ASSERT_EQ(static_cast<int>(slots.size()), n);
                int outside = 0;
                for (const glm::vec2& s : slots) {
                    outside += std::fabs(s.x) + half > size * aspect || std::fabs(s.y) + half > size ? 1 : 0;
                }
                EXPECT_EQ(outside, 0);
                ++boards;
            }
        }
    }
    EXPECT_GT(boards, 6 * 6 * 20);
}

}  // namespace
}  // namespace pm
