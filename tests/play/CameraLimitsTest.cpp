// The board camera's zoom limits and its pan against them.
#include <gtest/gtest.h>

#include <cmath>

#include "play/CameraController.h"

namespace pm {
namespace {

TEST(CameraLimitsTest, ZoomLimitsFollowTheBoardWidth) {
    // Pieces across → how much smaller than the board's own camera size the view may get.
    const int table[][2] = {{4, 2},  {5, 3},  {6, 4},  {7, 4},  {8, 5}, {9, 6},
                            {10, 6}, {11, 7}, {12, 8}, {13, 8}, {14, 9}};
    for (const auto& row : table) {
        EXPECT_FLOAT_EQ(CameraController::MinZoomFor(12.5f, row[0]), 12.5f - static_cast<float>(row[1]))
            << row[0] << " across";
    }
    // The farthest: the whole table (the view the board opened with) and a small margin.
    EXPECT_FLOAT_EQ(CameraController::MaxZoomFor(12.5f), 12.5f * 1.03f);
}

// The view of the whole table in every window shape: a table 2 × 17.8 by 2 × 10 units (the view
// the board opened with in a 16:9 window) is held by its height in a wider window and by its
// width in a narrower one, with the margin either way.
TEST(CameraLimitsTest, TheFarthestViewHoldsTheWholeTableInEveryWindowShape) {
    const glm::vec2 table(17.8f, 10.0f);
    const struct {
        float aspect, size;
    } cases[] = {{1.78f, 10.3f}, {3.0f, 10.3f}, {1.0f, 17.8f * 1.03f}, {0.5f, 35.6f * 1.03f}};
    for (const auto& c : cases) {
        const float size = CameraController::FitSizeFor(table, c.aspect);
        EXPECT_NEAR(size, c.size, 1e-3f) << "aspect " << c.aspect;
        EXPECT_GE(size * c.aspect, table.x * 1.03f - 1e-3f);
        EXPECT_GE(size, table.y * 1.03f - 1e-3f);
    }
}

// A notch's ratio: none where the whole table already shows readable pieces (the fixed step
// alone steps a small board, as it always has), and six notches from the table to readable
// pieces, or to the closest zoom where that is farther, on bigger boards.
TEST(CameraLimitsTest, TheNotchRatioTakesSixNotchesToReadablePieces) {
    EXPECT_EQ(CameraController::NotchRatio(5.9f, 3.7f), 1.0f) << "4 across in a phone's window";
    EXPECT_EQ(CameraController::NotchRatio(6.0f, 1.5f), 1.0f);
    const struct {
        float farthest, closest, reached;
    } cases[] = {{34.39f, 6.0f, 6.0f}, {12.15f, 5.0f, 6.0f}, {20.7f, 11.1f, 11.1f}};
    for (const auto& c : cases) {
        const float ratio = CameraController::NotchRatio(c.farthest, c.closest);
        EXPECT_LT(ratio, 1.0f);
        EXPECT_NEAR(c.farthest * std::pow(ratio, 6.0f), c.reached, 1e-3f) << c.farthest << ", " << c.closest;
        // Through the notches, where near the end the fixed step may be the larger.
        EXPECT_LE(CameraController::Notched(c.farthest, 6.0f, c.closest, c.farthest, 0.8f),
                  c.reached + 1e-3f);
        EXPECT_GT(CameraController::Notched(c.farthest, 5.0f, c.closest, c.farthest, 0.8f), c.reached);
    }
}

// A big board may be zoomed in as close as a small one: 40 across in a 540 x 960 window starts at
// about 57.4 above the centre, where the rule alone (57.4 - 26) keeps pieces 15 pixels wide.
TEST(CameraLimitsTest, BigBoardsZoomInAsCloseAsSmallOnes) {
    const struct {
        float size;
        int width;
        float minZoom;
    } cases[] = {
        {57.4f, 40, CameraController::kBigBoardClosest},
        {34.5f, 40, CameraController::kBigBoardClosest},  // 1280 x 720, a 4000 x 3000 photograph
        {20.0f, 15, CameraController::kBigBoardClosest},
        {20.0f, 14, 11.0f},                           // a phone's widest board keeps the rule
        {5.0f, 20, CameraController::kMinZoomFloor},  // a small view: the rule gives -8, the floor stands
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CameraController::MinZoomFor(c.size, c.width), c.minZoom)
            << c.size << ", " << c.width;
    }
}

// On a wide window a wide board's camera is small: 1920 × 540, a 1400 × 300 picture 14 across
// starts at about 8.42 and the rule would allow 8.42 − 9 < 0, where the board vanishes.
TEST(CameraLimitsTest, SmallestZoomStaysAboveAPositiveFloor) {
    const struct {
        float size;
        int width;
        float minZoom;
    } cases[] = {
        {8.42f, 14, CameraController::kMinZoomFloor},  // the rule gives −0.58
        {9.0f, 14, CameraController::kMinZoomFloor},   // the rule gives 0
        {9.5f, 14, CameraController::kMinZoomFloor},   // the rule gives 0.5, closer than the floor
        {12.5f, 14, 3.5f},                             // the rule stands above the floor
        {0.6f, 4, 0.6f},                               // a camera already closer stays where it is
    };
    for (const auto& c : cases) {
        const float z = CameraController::MinZoomFor(c.size, c.width);
        EXPECT_FLOAT_EQ(z, c.minZoom) << c.size << ", " << c.width << " across";
        EXPECT_GT(z, 0.0f);
        EXPECT_LE(z, CameraController::MaxZoomFor(c.size));
    }
}

}  // namespace
}  // namespace pm
