// The star rating of a finished puzzle and the coins it earns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pm {

// Rating thresholds in minutes; a board w pieces across reads entries w − 4 and w − 3. The one
// table of the game: the controller reads it through its `starRatings`.
inline constexpr std::array<float, 12> kStarRatings{1, 2, 3, 4, 5, 7, 13, 14, 19, 22, 26, 33};

// Play time as the rating reads it: minutes + seconds ÷ 100 (3 min 25 s → 3.25).
float RatingTime(std::int32_t minutes, std::int32_t seconds);

// The two thresholds of a board `width` pieces across, in the rating's minutes: below `three`
// the game rates 3 stars, below `two` 2 stars, else 1. Widths 4 to 14 read the table. Past 14
// (the desktop's big boards) both grow with the piece count, which for one picture grows with
// the square of the width, at the time per piece of the table's widest board: the 14-across
// values times (width / 14)², in whole minutes. The table's time per piece on a square picture
// rises from about 4 s at 4 across to about 8 s from 10 across on and stays there (13 min for
// 110 pieces, 26 min for 196), so 20 across gives 53 and 67 min, 40 across 212 and 269 min.
// Empty for widths under 4, which have no thresholds.
struct StarThresholds {
    float three = 0.0f;
    float two = 0.0f;
};
std::optional<StarThresholds> StarThresholdsFor(const std::array<float, 12>& starRatings, int width);

// 3 stars below the first threshold, 2 below the second, else 1; boards with no thresholds rate
// 1 star.
int StarsFor(const std::array<float, 12>& starRatings, int width, float ratingTime);

// stars × 0.5 × (4 × max(w − 5, 1)), as a whole number: 2 × stars × max(w − 5, 1).
int CoinsFor(int stars, int width);

// A coin balance raised by `coins`, held within the int32 range instead of wrapping round.
std::int32_t AddCoins(std::int32_t balance, std::int32_t coins);

}  // namespace pm
