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

}  // namespace
}  // namespace pm
