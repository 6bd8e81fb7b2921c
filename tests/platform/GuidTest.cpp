// GUIDs: the textual form and no repeats, also when the game generator is seeded alike.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "platform/Random.h"

namespace pm {
namespace {

TEST(Guid, VersionFourFormatAndNoRepeats) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    std::set<char> variants;
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i) {
        const std::string guid = NewGuid();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        variants.insert(guid[19]);
        ASSERT_TRUE(seen.insert(guid).second) << "repeated " << guid << " after " << i;
    }
    // All four variant digits turn up, so the random bits around the fixed ones really vary.
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
}

TEST(Guid, IndependentOfTheSeededGameGenerator) {
    std::vector<std::string> first, second;
    Random::Global().Seed(1234);
    for (int i = 0; i < 4; ++i) {
        first.push_back(NewGuid());
    }
    Random::Global().Seed(1234);
    for (int i = 0; i < 4; ++i) {
        second.push_back(NewGuid());
    }
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace pm
