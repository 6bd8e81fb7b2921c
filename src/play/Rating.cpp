#include "play/Rating.h"

#include <algorithm>
#include <limits>

namespace pm {

float RatingTime(std::int32_t minutes, std::int32_t seconds) {
    return static_cast<float>(minutes) + static_cast<float>(seconds) / 100.0f;
}

int StarsFor(const std::array<float, 12>& starRatings, int width, float ratingTime) {
    const int first = width - 4;
    const int second = width - 3;
    if (first < 0 || second >= static_cast<int>(starRatings.size())) {
        return 1;
    }
    if (ratingTime < starRatings[static_cast<std::size_t>(first)]) {
        return 3;
    }
    if (ratingTime < starRatings[static_cast<std::size_t>(second)]) {
        return 2;
    }
    return 1;
}

int CoinsFor(int stars, int width) {
    return static_cast<int>(static_cast<float>(stars) * 0.5f *
                            (4.0f * static_cast<float>(std::max(width - 5, 1))));
}

std::int32_t AddCoins(std::int32_t balance, std::int32_t coins) {
    const std::int64_t sum = static_cast<std::int64_t>(balance) + coins;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace pm
