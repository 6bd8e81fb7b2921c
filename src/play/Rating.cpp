/*
 * Turns a finished puzzle's time and board width into stars, and stars into coins. StarsFor gets
 * the two limits of a width from StarThresholdsFor and compares the time with them. No function
 * here keeps state, so the order of calls is free.
 */
#include "play/Rating.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace pm {

float RatingTime(std::int32_t minutes, std::int32_t seconds) {
    // Seconds up to 59 keep the fraction below 1, so comparing with a whole-minute limit gives the
    // same answer as true minutes would.
    return static_cast<float>(minutes) + static_cast<float>(seconds) / 100.0f;
}

std::optional<StarThresholds> StarThresholdsFor(const std::array<float, 12>& starRatings, int width) {
    constexpr int kTableWidest = 4 + static_cast<int>(std::tuple_size_v<std::array<float, 12>>) - 2;  // 14
    if (width < 4) {
        return std::nullopt;
    }
    if (width <= kTableWidest) {
        return StarThresholds{starRatings[static_cast<std::size_t>(width - 4)],
                              starRatings[static_cast<std::size_t>(width - 3)]};
    }
    const float growth = static_cast<float>(width) * static_cast<float>(width) /
                         static_cast<float>(kTableWidest * kTableWidest);
    // The nested call takes the table branch, so it goes one level deep and its result is not
    // empty.
    const StarThresholds widest = *StarThresholdsFor(starRatings, kTableWidest);
    return StarThresholds{std::round(widest.three * growth), std::round(widest.two * growth)};
}

int StarsFor(const std::array<float, 12>& starRatings, int width, float ratingTime) {
    const std::optional<StarThresholds> limits = StarThresholdsFor(starRatings, width);
    if (!limits) {
        return 1;
    }
    // Both comparisons are strict: at width 4 the limits are 1 and 2, so exactly 1.0 already rates
    // 2 stars.
    if (ratingTime < limits->three) {
        return 3;
    }
    if (ratingTime < limits->two) {
        return 2;
    }
    return 1;
}

int CoinsFor(int stars, int width) {
    // Up to width 6 the factor stays 1; 3 stars at width 10 give 3 × 0.5 × 20 = 30.
    return static_cast<int>(static_cast<float>(stars) * 0.5f *
                            (4.0f * static_cast<float>(std::max(width - 5, 1))));
}

std::int32_t AddCoins(std::int32_t balance, std::int32_t coins) {
    const std::int64_t sum = static_cast<std::int64_t>(balance) + coins;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace pm
