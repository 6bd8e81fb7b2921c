// The preference store through a real prefs.json: types kept, atomic saves, damaged files set
// aside, and the game's instance following the data folder.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "FileTestSupport.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ReadWithStream;
using test::WriteWithStream;

TEST(Preferences, RoundTripThroughFileKeepsValuesAndTypes) {
    test::TempFolder folder;
    {
        Preferences prefs(folder.path());
        prefs.SetInt("Zero", 0);
        prefs.SetInt("Min", INT_MIN);
        prefs.SetInt("Max", INT_MAX);
        prefs.SetInt("Coins", 5);
        prefs.SetInt("Coins", -12);  // overwritten
        prefs.SetString("Empty", "");
        prefs.SetString("Text", "Привет \"quoted\" \\ line\nbreak ☃");
        prefs.SetString("Digits", "42");  // a string that looks like a number stays a string
        prefs.SetInt("Switched", 1);
        prefs.SetString("Switched", "now a string");  // one key, one type: the last set wins
        prefs.SetInt("Gone", 7);
        prefs.DeleteKey("Gone");
        prefs.DeleteKey("NeverSet");
        ASSERT_TRUE(prefs.Save());
    }

    // Types on disk: ints as JSON numbers, strings as JSON strings.
    const auto onDisk = nlohmann::json::parse(ReadWithStream(folder.path() / "prefs.json"));
    EXPECT_EQ(onDisk, nlohmann::json::parse(R"({
        "ints": {"Zero": 0, "Min": -2147483648, "Max": 2147483647, "Coins": -12},
        "strings": {"Empty": "", "Text": "Привет \"quoted\" \\ line\nbreak ☃", "Digits": "42",
                    "Switched": "now a string"}})"));

    Preferences loaded(folder.path());
    loaded.SetInt("Stale", 3);  // Load replaces what was in memory
    ASSERT_EQ(loaded.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(loaded.ToJson(), onDisk);
    EXPECT_FALSE(loaded.HasKey("Stale"));

    EXPECT_EQ(loaded.GetInt("Min"), INT_MIN);
    EXPECT_EQ(loaded.GetInt("Max"), INT_MAX);
    EXPECT_EQ(loaded.GetInt("Coins", 99), -12);
    EXPECT_EQ(loaded.GetInt("Zero", 99), 0) << "a stored zero is not the default";
    EXPECT_EQ(loaded.GetString("Empty", "default"), "") << "a stored empty string is not the default";
    EXPECT_EQ(loaded.GetString("Text"), "Привет \"quoted\" \\ line\nbreak ☃");
    EXPECT_TRUE(loaded.HasKey("Empty"));
    EXPECT_FALSE(loaded.HasKey("Gone"));

    // Missing keys and keys of the other type give the default.
    EXPECT_EQ(loaded.GetInt("Gone"), 0);
    EXPECT_EQ(loaded.GetInt("Gone", 17), 17);
    EXPECT_EQ(loaded.GetString("Gone"), "");
    EXPECT_EQ(loaded.GetString("Gone", "fallback"), "fallback");
    EXPECT_EQ(loaded.GetInt("Digits", -1), -1);
    EXPECT_EQ(loaded.GetString("Coins", "no"), "no");
    EXPECT_EQ(loaded.GetInt("Switched", -1), -1);

    loaded.DeleteAll();
    EXPECT_FALSE(loaded.HasKey("Coins"));
    EXPECT_EQ(loaded.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})"));
}

TEST(Preferences, StringThatIsNotUtf8StillSaves) {
    test::TempFolder folder;
    Preferences prefs(folder.path());
    prefs.SetString("Name", "ab\xff");
    prefs.SetInt("Kept", 1);
    ASSERT_TRUE(prefs.Save());
    Preferences loaded(folder.path());
    ASSERT_EQ(loaded.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(loaded.GetString("Name"), "ab\xEF\xBF\xBD");  // the bad byte becomes U+FFFD
    EXPECT_EQ(loaded.GetInt("Kept"), 1);
}

TEST(Preferences, HandWrittenFilesOfTheRightShapeLoad) {
    struct Case {
        const char* text;
        const char* expected;  // ToJson() after loading
    } cases[] = {
        {R"({})", R"({"ints": {}, "strings": {}})"},
        {R"({"ints": {"A": 1}})", R"({"ints": {"A": 1}, "strings": {}})"},
        {R"({"strings": {"S": "x"}})", R"({"ints": {}, "strings": {"S": "x"}})"},
        {R"({"ints": {"A": -5}, "strings": {}, "version": 3})",
         R"({"ints": {"A": -5}, "strings": {}})"},  // unknown members are ignored
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        WriteWithStream(folder.path() / "prefs.json", c.text);
        test::LogRecorder log;
        Preferences prefs(folder.path());
        EXPECT_EQ(prefs.Load(), Preferences::LoadResult::Loaded) << c.text;
        EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(c.expected)) << c.text;
        EXPECT_TRUE(log.lines.empty()) << c.text;
    }
}

TEST(Preferences, SaveReplacesTheFileAndLeavesNoTemporary) {
    test::TempFolder folder;
    Preferences prefs(folder.path());
    prefs.SetInt("Level", 1);
    prefs.SetString("Pack", "animals");
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("Level", 2);
    prefs.DeleteKey("Pack");
    ASSERT_TRUE(prefs.Save());

    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(folder.path() / "prefs.json")),
              nlohmann::json::parse(R"({"ints": {"Level": 2}, "strings": {}})"));
}

TEST(Preferences, MissingFileStartsEmptyQuietly) {
    test::TempFolder folder;
    test::LogRecorder log;
    Preferences prefs(folder.path());
    EXPECT_EQ(prefs.Load(), Preferences::LoadResult::NoFile);
    EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(folder.Entries().empty()) << "loading creates nothing";
}

TEST(Preferences, DamagedFileIsKeptAsideAndPreferencesStartEmpty) {
    const char* damaged[] = {
        "",
        "{\"ints\": {\"A\": 1}",  // cut off mid-write
        "not json at all",
        "\xff\xfe{}",
        "[1, 2]",
        "\"prefs\"",
        "null",
        R"({"ints": []})",
        R"({"strings": "x"})",
        R"({"ints": {"A": "1"}})",
        R"({"ints": {"A": 1.5}})",
        R"({"ints": {"A": 1e2}})",  // a float in JSON, even when whole
        R"({"ints": {"A": true}})",
        R"({"ints": {"A": null}})",
        R"({"ints": {"A": 2147483648}})",
        R"({"ints": {"A": -2147483649}})",
        R"({"ints": {"A": 18446744073709551615}})",
        R"({"strings": {"S": 3}})",
        R"({"strings": {"S": {"nested": "x"}}})",
        R"({"ints": {"A": 1}, "strings": {"A": "1"}})",
    };
    for (const char* text : damaged) {
        test::TempFolder folder;
        WriteWithStream(folder.path() / "prefs.json", text);
        test::LogRecorder log;
        Preferences prefs(folder.path());
        prefs.SetInt("Stale", 1);
        EXPECT_EQ(prefs.Load(), Preferences::LoadResult::Damaged) << text;
        EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})")) << text;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << text;
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json.damaged-1"}) << text;
        EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-1"), text) << "kept byte for byte";
    }
}

TEST(Preferences, LaterDamageDoesNotOverwriteEarlierDamagedCopy) {
    test::TempFolder folder;
    WriteWithStream(folder.path() / "prefs.json", "first bad");
    Preferences prefs(folder.path());
    test::LogRecorder log;
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Damaged);

    prefs.SetInt("Level", 3);
    ASSERT_TRUE(prefs.Save());  // the game carries on and saves a good file
    Preferences reread(folder.path());
    ASSERT_EQ(reread.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(reread.GetInt("Level"), 3);

    WriteWithStream(folder.path() / "prefs.json", "second bad");
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Damaged);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"prefs.json.damaged-1", "prefs.json.damaged-2"}));
    EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-1"), "first bad");
    EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-2"), "second bad");
}

TEST(Preferences, UnreadableFileIsLeftInPlace) {
    test::TempFolder folder;
    fs::create_directory(folder.path() / "prefs.json");  // not a file: nothing to repair
    test::LogRecorder log;
    Preferences prefs(folder.path());
    EXPECT_EQ(prefs.Load(), Preferences::LoadResult::Unreadable);
    EXPECT_GE(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json"});
}

TEST(Preferences, GameInstanceFollowsTheDataFolder) {
    test::TempFolder folder;
    const fs::path dataFolder = folder.path() / "set-after-start";
    Preferences& prefs = Preferences::Instance();
    DataFolder::SetOverride(dataFolder);  // as --data-dir does, after the instance exists
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::NoFile);
    prefs.SetInt("Sound", 0);
    EXPECT_TRUE(prefs.Save());
    DataFolder::ClearOverride();
    prefs.DeleteAll();

    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(dataFolder / "prefs.json")),
              nlohmann::json::parse(R"({"ints": {"Sound": 0}, "strings": {}})"));
}

}  // namespace
}  // namespace pm
