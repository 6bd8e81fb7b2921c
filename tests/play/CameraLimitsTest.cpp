// The board camera's zoom limits and its pan against them.
#include <gtest/gtest.h>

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
    EXPECT_FLOAT_EQ(CameraController::MaxZoomFor(12.5f), 16.5f);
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
