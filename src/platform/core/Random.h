// The one seedable source of random numbers the game draws from (--seed N).
#pragma once

#include <cstdint>
#include <random>

namespace pm {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }

    // Uniform whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) {
            return minInclusive;
        }
        std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
        return dist(engine_);
    }

    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) {
            return minInclusive;
        }
        std::uniform_real_distribution<float> dist(minInclusive, maxInclusive);
        return dist(engine_);
    }

    std::mt19937_64& engine() { return engine_; }

    // The generator game code uses; seeded once from the command line.
    static Random& Global() {
        static Random global;
        return global;
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace pm
