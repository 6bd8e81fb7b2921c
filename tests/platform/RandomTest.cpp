// The game's random numbers: a seed gives the same draws everywhere. The generator's sequence is
// fixed by the C++ standard and the reduction to a range is this game's own integer arithmetic,
// so the known values below hold for every compiler and standard library; they were worked out
// separately from the algorithm's definition (a short script of mt19937_64 and the reduction),
// not by running this code.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "platform/core/Random.h"

namespace pm {
namespace {

TEST(Random, TheGeneratorIsTheStandardOne) {
    // The standard names the 10000th output of a default-seeded mt19937_64.
    Random random(5489);
    std::uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) {
        last = random.NextUint32();
    }
    EXPECT_EQ(last, static_cast<std::uint32_t>(9981545732273789042ull >> 32));
}

TEST(Random, KnownDrawsForFixedSeeds) {
    {
        Random random(42);
        EXPECT_EQ(random.NextUint32(), 3243368317u);
        EXPECT_EQ(random.NextUint32(), 2744618937u);
    }
    const auto draws = [](std::uint64_t seed, int count, int lo, int hi) {
        Random random(seed);
        std::vector<int> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(random.Range(lo, hi));
        }
        return out;
    };
    EXPECT_EQ(draws(42, 8, 0, 10), (std::vector<int>{7, 6, 7, 1, 9, 0, 5, 3}));
    EXPECT_EQ(draws(2026, 12, 0, 4), (std::vector<int>{1, 2, 1, 3, 1, 2, 1, 3, 3, 0, 1, 1}))
        << "quarter turns";
    EXPECT_EQ(draws(7, 3, INT_MIN, INT_MAX), (std::vector<int>{1092576560, 1929733971, -1643193152}));
    // A span of 2^31 + 1 rejects nearly half of the raw draws: these six took eleven.
    EXPECT_EQ(draws(99, 6, -1073741824, 1073741825),
              (std::vector<int>{1033200525, -774674370, -47428150, -497727575, -257708907, -308934199}));

    Random random(7);
    const std::array<float, 4> floats = {0.5087705850601196f, 0.8986023664474487f, -0.7651715278625488f,
                                         0.7838263511657715f};
    for (float want : floats) {
        EXPECT_EQ(random.Range(-1.0f, 1.0f), want);
    }
}

TEST(Random, RangesStayInsideAndCoverEveryValue) {
    Random random(1);
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) {
        const int v = random.Range(-2, 4);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        ++counts[static_cast<std::size_t>(v + 2)];
    }
    for (int c : counts) {
        EXPECT_NEAR(c, 10000, 400) << "each value about one draw in six";
    }
    EXPECT_EQ(random.Range(5, 5), 5) << "an empty range gives its start";
    EXPECT_EQ(random.Range(5, 2), 5);
    for (int i = 0; i < 1000; ++i) {
        const float f = random.Range(0.7f, 1.2f);
        ASSERT_GE(f, 0.7f);
        ASSERT_LE(f, 1.2f);
    }
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, ReseedingRepeatsTheDraws) {
    Random random(3);
    const int a = random.Range(0, 1000), b = random.Range(0, 1000);
    random.Seed(3);
    EXPECT_EQ(random.Range(0, 1000), a);
    EXPECT_EQ(random.Range(0, 1000), b);
}

}  // namespace
}  // namespace pm
