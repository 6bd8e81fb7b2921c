// The strict number parser used for the command line and scripts: the whole text is one number
// with at most one leading sign, in the C locale, finite.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/NumberParse.h"

namespace pm {
namespace {

TEST(NumberParse, TakesOneWholeNumberWithAtMostOneSign) {
    struct Case {
        const char* text;
        std::optional<double> asDouble;
        std::optional<std::int64_t> asInt;
        std::optional<std::uint64_t> asUint;
    };
    constexpr auto none = std::nullopt;
    const Case cases[] = {
        {"5", 5.0, 5, 5u},
        {"+5", 5.0, 5, 5u},
        {"-5", -5.0, -5, none},
        {"+-5", none, none, none},  // two signs are no number, not −5
        {"-+5", none, none, none},
        {"++5", none, none, none},
        {"--5", none, none, none},
        {"+", none, none, none},
        {"-", none, none, none},
        {"", none, none, none},
        {" 5", none, none, none},
        {"5 ", none, none, none},
        {"5x", none, none, none},
        {"0x10", none, none, none},
        {"007", 7.0, 7, 7u},
        {"-0", 0.0, 0, none},
        {"2.5", 2.5, none, none},
        {"+.5", 0.5, none, none},
        {"1e3", 1000.0, none, none},
        {"1,5", none, none, none},  // the C locale, whatever the user's
        {"inf", none, none, none},
        {"-inf", none, none, none},
        {"nan", none, none, none},
        {"1e400", none, none, none},
        {"9223372036854775807", 9223372036854775807.0, std::numeric_limits<std::int64_t>::max(),
         9223372036854775807u},
        {"-9223372036854775808", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), none},
        {"9223372036854775808", 9223372036854775808.0, none, 9223372036854775808u},
        {"18446744073709551615", 18446744073709551615.0, none, std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", 18446744073709551616.0, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseFiniteDouble(c.text), c.asDouble);
        EXPECT_EQ(ParseInt64(c.text), c.asInt);
        EXPECT_EQ(ParseUint64(c.text), c.asUint);
    }
}

}  // namespace
}  // namespace pm
