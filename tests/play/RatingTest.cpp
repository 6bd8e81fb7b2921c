// The star thresholds and coin amounts, as tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "play/Rating.h"

namespace pm {
namespace {

TEST(RatingTest, StarsByBoardWidthAndTime) {
    struct Case {
        int width, minutes, seconds, stars;
    };
    // For each width: just under the 3-star limit, at it, just under the 2-star limit, at it.
    const int limits[][2] = {{1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 7},  {7, 13},
                             {13, 14}, {14, 19}, {19, 22}, {22, 26}, {26, 33}};
    std::vector<Case> cases;
    for (int w = 4; w <= 14; ++w) {
        const int three = limits[w - 4][0], two = limits[w - 4][1];
        cases.push_back({w, three - 1, 59, 3});
        cases.push_back({w, three, 0, 2});
        cases.push_back({w, two - 1, 59, 2});
        cases.push_back({w, two, 0, 1});
    }
    cases.push_back({6, 3, 59, 2});  // 3.59 is below 4 but not below 3
    cases.push_back({6, 4, 0, 1});
    cases.push_back({5, 0, 59, 3});
    for (const Case& c : cases) {
        EXPECT_EQ(StarsFor(kStarRatings, c.width, RatingTime(c.minutes, c.seconds)), c.stars)
            << "width " << c.width << " at " << c.minutes << ":" << c.seconds;
    }
}

TEST(RatingTest, BigBoardsKeepTheTimePerPieceOfTheWidestTableRow) {
    // Continuous at 14: the rule gives the table's own values there.
    const std::optional<StarThresholds> at14 = StarThresholdsFor(kStarRatings, 14);
    ASSERT_TRUE(at14);
    EXPECT_EQ(at14->three, 26.0f);
    EXPECT_EQ(at14->two, 33.0f);
    // Both thresholds grow with the width, every step from 4 to 40, and stay apart.
    StarThresholds previous{0.0f, 0.0f};
    for (int w = 4; w <= 40; ++w) {
        const std::optional<StarThresholds> t = StarThresholdsFor(kStarRatings, w);
        ASSERT_TRUE(t) << w;
        EXPECT_GT(t->three, previous.three) << w;
        EXPECT_GT(t->two, previous.two) << w;
        EXPECT_LT(t->three, t->two) << w;
        if (w > 14) {
            // Within half a minute of 26 (or 33) minutes per 196 pieces of a square picture.
            const float pieces = static_cast<float>(w * w);
            EXPECT_NEAR(t->three, 26.0f * pieces / 196.0f, 0.5f) << w;
            EXPECT_NEAR(t->two, 33.0f * pieces / 196.0f, 0.5f) << w;
        }
        previous = *t;
    }
    EXPECT_FALSE(StarThresholdsFor(kStarRatings, 3));
    const float values[][3] = {// width, three, two
                               {15, 30, 38},
                               {20, 53, 67},
                               {28, 104, 132},
                               {40, 212, 269}};
    for (const auto& row : values) {
        const StarThresholds t = *StarThresholdsFor(kStarRatings, static_cast<int>(row[0]));
        EXPECT_EQ(t.three, row[1]) << row[0];
        EXPECT_EQ(t.two, row[2]) << row[0];
    }
    // A 40-across board: 3 stars under 212 minutes, 2 under 269, else 1.
    EXPECT_EQ(StarsFor(kStarRatings, 40, RatingTime(211, 59)), 3);
    EXPECT_EQ(StarsFor(kStarRatings, 40, RatingTime(212, 0)), 2);
    EXPECT_EQ(StarsFor(kStarRatings, 40, RatingTime(268, 59)), 2);
    EXPECT_EQ(StarsFor(kStarRatings, 40, RatingTime(269, 0)), 1);
    EXPECT_EQ(StarsFor(kStarRatings, 3, RatingTime(0, 1)), 1);
}

TEST(RatingTest, CoinsByStarsAndWidth) {
    const int table[][4] = {// width, 1 star, 2 stars, 3 stars
                            {4, 2, 4, 6},      {5, 2, 4, 6},     {6, 2, 4, 6},     {7, 4, 8, 12},
                            {8, 6, 12, 18},    {9, 8, 16, 24},   {10, 10, 20, 30}, {11, 12, 24, 36},
                            {12, 14, 28, 42},  {13, 16, 32, 48}, {14, 18, 36, 54}, {20, 30, 60, 90},
                            {40, 70, 140, 210}};
    for (const auto& row : table) {
        for (int stars = 1; stars <= 3; ++stars) {
            EXPECT_EQ(CoinsFor(stars, row[0]), row[stars]) << "width " << row[0] << ", " << stars << " stars";
        }
    }
}

TEST(RatingTest, CoinBalanceHoldsAtTheInt32Range) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t table[][3] = {// balance, coins, new balance
                                     {10, 6, 16},      {16, 6, 22}, {kMax - 6, 6, kMax}, {kMax - 2, 6, kMax},
                                     {kMax, 54, kMax}, {-5, 6, 1},  {kMin, -1, kMin}};
    for (const auto& row : table) {
        EXPECT_EQ(AddCoins(row[0], row[1]), row[2]) << row[0] << " + " << row[1];
    }
}

}  // namespace
}  // namespace pm
