// The star rating of a finished puzzle and the coins it earns.
#pragma once

#include <array>
#include <cstdint>

namespace pm {

// Rating thresholds in minutes; a board w pieces across reads entries w − 4 and w − 3. The one
// table of the game: the controller reads it through its `starRatings`.
inline constexpr std::array<float, 12> kStarRatings{1, 2, 3, 4, 5, 7, 13, 14, 19, 22, 26, 33};

// Play time as the rating reads it: minutes + seconds ÷ 100 (3 min 25 s → 3.25).
float RatingTime(std::int32_t minutes, std::int32_t seconds);

// 3 stars below the first threshold, 2 below the second, else 1. Boards outside 4–14 across
// have no thresholds and rate 1 star.
int StarsFor(const std::array<float, 12>& starRatings, int width, float ratingTime);

// stars × 0.5 × (4 × max(w − 5, 1)), as a whole number: 2 × stars × max(w − 5, 1).
int CoinsFor(int stars, int width);

// A coin balance raised by `coins`, held within the int32 range instead of wrapping round.
std::int32_t AddCoins(std::int32_t balance, std::int32_t coins);

}  // namespace pm
