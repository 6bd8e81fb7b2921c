// The game's check of a board asked for on the command line: the command line reads numbers,
// the game says which make a board it offers.
#include "play/CommandLineStart.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/app/CommandLine.h"

namespace pm {
namespace {

TEST(CommandLineStartTest, OnlyOfferedPieceCountsAndShapesMakeAGame) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;  // empty: a board the game offers
    };
    const Case cases[] = {
        {{"--picture", "p.jpg"}, ""},
        {{"--picture", "p.jpg", "--across", "4", "--shape", "0"}, ""},
        {{"--picture", "p.jpg", "--across", "14", "--shape", "3"}, ""},
        // The desktop offers big boards, up to 40 across.
        {{"--picture", "p.jpg", "--across", "15"}, ""},
        {{"--picture", "p.jpg", "--across", "40", "--rotate"}, ""},
        {{"--picture", "p.jpg", "--across", "3"}, "--across wants a piece count from 4 to 40 (got 3)"},
        {{"--picture", "p.jpg", "--across", "41"}, "--across wants a piece count from 4 to 40 (got 41)"},
        {{"--picture", "p.jpg", "--across", "-8"}, "--across wants a piece count from 4 to 40 (got -8)"},
        {{"--picture", "p.jpg", "--shape", "4"}, "--shape wants a shape from 0 to 3 (got 4)"},
        {{"--picture", "p.jpg", "--shape", "-1"}, "--shape wants a shape from 0 to 3 (got -1)"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<AppOptions> options = ParseCommandLine(c.args, &error);
        ASSERT_TRUE(options) << "the command line takes any whole number; it said: " << error;
        EXPECT_EQ(LaunchChoiceProblem(options->launch), c.problem) << c.args.back();
    }
}

}  // namespace
}  // namespace pm
