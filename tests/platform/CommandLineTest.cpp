// The desktop program's command line: every option read into its field, and every bad argument
// turned into a message rather than a run with a surprising value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/CommandLine.h"

namespace pm {
namespace {

TEST(CommandLine, ReadsEveryOption) {
    std::string error;
    const auto o =
        ParseCommandLine({"--headless", "--window", "720x1280", "--fixed-dt=0.02", "--frames", "30", "--seed",
                          "18446744073709551615", "--data-dir", "/tmp/d", "--script", "s.txt", "--picture",
                          "cat.jpg", "--across=6", "--shape", "3", "--rotate"},
                         &error);
    // An ASSERT, because the lines below dereference the result. Values are given both as "--name
    // value" and as "--name=value", and both forms must fill the same kind of field.
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_FALSE(o->help);
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_TRUE(o->windowGiven);
    EXPECT_FLOAT_EQ(*o->fixedDtSec, 0.02f);
    EXPECT_EQ(*o->frames, 30u);
    // The largest 64-bit unsigned number, 2^64 - 1. A signed type or a double on the way would not
    // keep it exactly.
    EXPECT_EQ(*o->seed, 18446744073709551615u);
    EXPECT_EQ(*o->dataDir, "/tmp/d");
    EXPECT_EQ(*o->script, "s.txt");
    EXPECT_EQ(*o->launch.picture, "cat.jpg");
    EXPECT_FALSE(o->launch.continueFile);
    // Parsed on its own because --continue is refused together with --picture. The null error
    // pointer shows that a caller may do without the message.
    const auto c = ParseCommandLine({"--continue", "SavedPictures/a.jpg"}, nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c->launch.continueFile, "SavedPictures/a.jpg");
    EXPECT_TRUE(c->launch.requested());
    EXPECT_EQ(*o->launch.across, 6);
    EXPECT_EQ(*o->launch.shape, 3);
    EXPECT_TRUE(o->launch.rotate);
}

TEST(CommandLine, DefaultsAreAPortraitWindowWithRealTime) {
    std::string error;
    const auto o = ParseCommandLine({}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->windowWidth, 540);
    EXPECT_EQ(o->windowHeight, 960);
    EXPECT_FALSE(o->windowGiven) << "without --window the last run's window is taken back";
    EXPECT_FALSE(o->headless);
    // The optional fields stay empty rather than taking a default, so a caller can tell "not
    // given" from any value, and no launch is requested.
    EXPECT_FALSE(o->fixedDtSec || o->frames || o->seed || o->script || o->launch.requested());
    EXPECT_TRUE(ParseCommandLine({"--help"}, &error)->help);
    EXPECT_FALSE(o->version);
    EXPECT_TRUE(ParseCommandLine({"--version"}, &error)->version);
    // A flag given a value is refused as a whole, not read as the plain flag.
    EXPECT_FALSE(ParseCommandLine({"--version=1"}, &error));
    EXPECT_NE(UsageText("piecemere").find("--version"), std::string::npos);
}

TEST(CommandLine, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, looked up with find, so the wording around it may change
        // without breaking the row.
        const char* reason;
    };
    // The numeric rows sit at the edges: 18446744073709551616 is 2^64, one more than the largest
    // seed accepted above, and "12x" starts as a number but must be used up completely. The sizes
    // 10x960 and 540x99999 have the right form and are refused for their range; nan and 2 are
    // refused as time steps just as 0 is.
    const Case cases[] = {
        {{"--fullscreen"}, "unknown option --fullscreen"},
        {{"stray"}, "unexpected argument stray"},
        {{"--frames"}, "--frames is missing its value"},
        {{"--frames", "0"}, "--frames wants a whole number"},
        {{"--frames", "-3"}, "--frames wants"},
        {{"--frames", "12x"}, "--frames wants"},
        {{"--seed", "-1"}, "--seed wants"},
        {{"--seed", "18446744073709551616"}, "--seed wants"},
        {{"--fixed-dt", "0"}, "--fixed-dt wants"},
        {{"--fixed-dt", "nan"}, "--fixed-dt wants"},
        {{"--fixed-dt", "2"}, "--fixed-dt wants"},
        {{"--window", "540"}, "--window wants WIDTHxHEIGHT"},
        {{"--window", "10x960"}, "--window wants"},
        {{"--window", "540x99999"}, "--window wants"},
        {{"--window", "x960"}, "--window wants"},
        {{"--data-dir="}, "--data-dir wants a folder"},
        {{"--headless=yes"}, "--headless takes no value"},
        // Only the numbers: which counts and shapes make a board is the game's to say.
        {{"--picture", "p.jpg", "--across", "six"}, "--across wants a whole number"},
        {{"--picture", "p.jpg", "--shape", "1.5"}, "--shape wants a whole number"},
        {{"--across", "6"}, "need --picture"},
        {{"--continue="}, "--continue wants a saved puzzle's file"},
        {{"--continue", "r.jpg", "--picture", "p.jpg"}, "does not go with --picture"},
        {{"--continue", "r.jpg", "--rotate"}, "need --picture"},
    };
    for (const Case& c : cases) {
        // Fresh for every row, so a message left by an earlier row cannot satisfy the check.
        std::string error;
        // An EXPECT keeps the loop going, so one wrongly accepted row does not hide the results of
        // the others.
        EXPECT_FALSE(ParseCommandLine(c.args, &error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.args[0] << " gave: " << error;
    }
}

}  // namespace
}  // namespace pm
