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
