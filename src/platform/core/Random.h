// The one seedable source of random numbers the game draws from (--seed N).
//
// A seed gives the same board with every compiler and standard library: the generator is
// mt19937_64, whose output sequence the C++ standard fixes exactly, and the ranges are reduced
// from its raw output by the integer arithmetic below, never by std::uniform_*_distribution
// (whose algorithm each standard library chooses for itself).
#pragma once

#include <cstdint>
#include <random>

namespace pm {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }

    // The generator's next raw output, cut to its top 32 bits (the best mixed ones).
    std::uint32_t NextUint32() { return static_cast<std::uint32_t>(engine_() >> 32); }

    // Uniform whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    // One draw, or more on the rare rejection: Lemire's multiply-shift with its exact rejection
    // step, so every value of the range is equally likely.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) {
            return minInclusive;
        }
        // The span fits 32 bits even for the widest int range.
        const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        std::uint64_t product = std::uint64_t{NextUint32()} * span;
        if (static_cast<std::uint32_t>(product) < span) {
            const std::uint32_t threshold = (0u - span) % span;  // 2^32 mod span
            while (static_cast<std::uint32_t>(product) < threshold) {
                product = std::uint64_t{NextUint32()} * span;
            }
        }
        return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                                static_cast<std::int64_t>(product >> 32));
    }

    // Uniform float in [minInclusive, maxInclusive], from one draw: 24 random bits make a float in
    // [0, 1) exactly, and the scaling is done in double, where the product of two 24-bit
    // mantissas is exact, so a fused multiply-add on one machine and two roundings on another
    // give the same float.
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) {
            return minInclusive;
        }
        const double unit = static_cast<double>(NextUint32() >> 8) * (1.0 / 16777216.0);
        const double span = static_cast<double>(maxInclusive - minInclusive);
        return static_cast<float>(static_cast<double>(minInclusive) + span * unit);
    }

    // The generator game code uses; seeded once from the command line.
    static Random& Global() {
        static Random global;
        return global;
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace pm
