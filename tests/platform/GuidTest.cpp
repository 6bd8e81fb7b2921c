// GUIDs: the textual form and no repeats, also when the game generator is seeded alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Guid.h"
#include "platform/core/Random.h"

namespace pm {
namespace {

// 8-4-4-4-12 lowercase hex, version digit 4, variant digit one of 8 9 a b.
bool HasGuidForm(const std::string& text) {
    const std::string_view shape = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx";
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        const bool ok = shape[i] == 'x'   ? hex
                        : shape[i] == 'v' ? (c == '8' || c == '9' || c == 'a' || c == 'b')
                                          : c == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

TEST(Guid, VersionFourFormatAndNoRepeats) {
    std::set<std::string> seen;
    std::set<char> variants;
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i) {
        const std::string guid = NewGuid();
        ASSERT_TRUE(HasGuidForm(guid)) << guid;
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
