// The preference store through a real prefs.json: types kept, atomic saves, damaged files set
// aside, and the game's instance following the data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "FileTestSupport.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"
#include "platform/io/Preferences.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ReadWithStream;
using test::WriteWithStream;

// Drives preference stores through sets, Load and Save on temporary folders, then judges them from
// outside: by ToJson(), the load result, the recorded log and the bytes left on disk. The result
// of Load matters to a later Save, which writes prefs.json after Loaded, NoFile or Damaged but
// refuses after Unreadable while the obstacle is still there. Saved files are compared as parsed
// JSON, so spacing and member order are free, while files set aside are compared as raw text. A
// log recorder has to exist before the call whose messages it counts.
TEST(Preferences, RoundTripThroughFileKeepsValuesAndTypes) {
    test::TempFolder folder;
    {
        // The writing store lives in its own block and is gone before another one reads the file,
        // so nothing held in memory can stand in for what was saved.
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
    // Switched may appear under strings alone. If SetString left the old int in place, the key
    // would be in both groups, and Load treats such a file as damaged.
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
    // The default 99 differs from the stored values, so a getter that wrongly fell back to it
    // would show.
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
    // The int 1 that Switched held first must not shine through: the key is a string now, so
    // GetInt gives the default -1.
    EXPECT_EQ(loaded.GetInt("Switched", -1), -1);

    loaded.DeleteAll();
    EXPECT_FALSE(loaded.HasKey("Coins"));
    EXPECT_EQ(loaded.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})"));
}

TEST(Preferences, StringThatIsNotUtf8StillSaves) {
    test::TempFolder folder;
    Preferences prefs(folder.path());
    // The byte 0xFF cannot occur in UTF-8, and nlohmann's dump throws on it unless told to replace
    // bad bytes. Kept is there to show that one bad string does not cost the other keys.
    prefs.SetString("Name", "ab\xff");
    prefs.SetInt("Kept", 1);
    ASSERT_TRUE(prefs.Save());
    Preferences loaded(folder.path());
    ASSERT_EQ(loaded.Load(), Preferences::LoadResult::Loaded);
    // EF BF BD is U+FFFD in UTF-8, so the three bytes set come back as five and the original byte
    // is lost.
    EXPECT_EQ(loaded.GetString("Name"), "ab\xEF\xBF\xBD");  // the bad byte becomes U+FFFD
    EXPECT_EQ(loaded.GetInt("Kept"), 1);
}

// An absent group counts as empty, so {} is a valid store with no values rather than a damaged
// one.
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
    // The second Save meets an existing prefs.json, which the first did not. Deleting Pack in
    // between shows that a key gone from memory also goes from the file.
    prefs.SetInt("Level", 2);
    prefs.DeleteKey("Pack");
    ASSERT_TRUE(prefs.Save());

    // The whole listing is compared, so a temporary file left by either save would fail this under
    // whatever name it had.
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
    // The samples run from text that does not parse, through valid JSON whose root is not an
    // object, to wrongly typed groups and values, ints outside the range and a key in both groups.
    // 2147483648 is INT_MAX + 1 and -2147483649 is INT_MIN - 1. 18446744073709551615 is 2^64 - 1,
    // which would turn into -1 if it were converted to a signed type before the range check.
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
        // Set before loading, to show that a failed load also clears what was in memory.
        prefs.SetInt("Stale", 1);
        EXPECT_EQ(prefs.Load(), Preferences::LoadResult::Damaged) << text;
        EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})")) << text;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << text;
        // The file is moved, not copied: with prefs.json gone, the next Save cannot overwrite the
        // damaged text.
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json.damaged-1"}) << text;
        // The samples contain no zero byte, which would cut a const char* short here; keep it so
        // when adding one.
        EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-1"), text) << "kept byte for byte";
    }
}

// Nesting is refused before it is built: a copy of a deep member (kept to be written back) would
// go one call deeper a level, and 200,000 levels (400 kB) overflowed the stack at every start.
TEST(Preferences, DeeplyNestedMembersMakeTheFileDamaged) {
    const auto nested = [](int levels) {
        return R"({"ints": {"Coins": 5}, "later": )" + std::string(levels, '[') + std::string(levels, ']') +
               "}";
    };
    test::TempFolder folder;
    WriteWithStream(folder.path() / "prefs.json", nested(31));  // 32 levels with the top
    test::LogRecorder log;
    Preferences prefs(folder.path());
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(prefs.GetInt("Coins"), 5);
    ASSERT_TRUE(prefs.Save());  // the member is written back, and reads again
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(prefs.GetInt("Coins"), 5);
    for (const int levels : {32, 200000}) {
        WriteWithStream(folder.path() / "prefs.json", nested(levels));
        EXPECT_EQ(prefs.Load(), Preferences::LoadResult::Damaged) << levels;
        EXPECT_FALSE(prefs.HasKey("Coins")) << levels;
        EXPECT_NE(log.lines.back().second.find("nested more than 32 levels"), std::string::npos)
            << log.lines.back().second;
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
    // The number is the first free one: damaged-1 is taken, so the second copy gets 2. The
    // parentheses around the vector keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"prefs.json.damaged-1", "prefs.json.damaged-2"}));
    EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-1"), "first bad");
    EXPECT_EQ(ReadWithStream(folder.path() / "prefs.json.damaged-2"), "second bad");
}

// Makes every open() of this process fail with EMFILE while it lives: a file that cannot be
// read, for root as well (root passes every permission check, not the descriptor limit).
class NoFreeDescriptors {
public:
    // Descriptors are numbered from the lowest free one, and the limit is one above the highest
    // number allowed. With 0 to 5 open, dup gives 6, and a limit of 6 leaves no number for the
    // next open. Files already open stay usable. Descriptor 0 must be open for dup to work.
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &old_);
        const int lowest = ::dup(0);  // the number the next open would get
        ::close(lowest);
        struct rlimit none = old_;
        // Lowers just the soft limit. The hard limit keeps its old value, so the destructor can
        // raise the soft one again without privileges.
        none.rlim_cur = static_cast<rlim_t>(lowest);
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &old_); }
    // A copy would put the old limit back when it died, while the original still counted on the
    // low one.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    struct rlimit old_ {};
};

// Unreadable differs from Damaged in that the content was never seen. It may be perfectly good, so
// it is neither moved aside nor replaced by the empty store that Load leaves in memory.
TEST(Preferences, WhatCannotBeReadIsNeverSavedOver) {
    // The file says 480 and the game later sets 6, so an overwrite could not go unnoticed.
    const std::string coins = R"({"ints": {"Coins": 480}, "strings": {}})";
    struct Case {
        const char* name;
        // Puts the obstacle at the first path; the second is used by the link case alone. It
        // returns void because ASSERT_EQ, used in the FIFO case, needs a function without a
        // result.
        std::function<void(const fs::path& prefs, const fs::path& elsewhere)> make;
        bool failReads;  // the file is fine, but no descriptor is free while it loads
    } cases[] = {
        {"a regular file that cannot be opened",
         [&](const fs::path& p, const fs::path&) { WriteWithStream(p, coins); }, true},
        {"a folder", [](const fs::path& p, const fs::path&) { fs::create_directories(p / "inside"); }, false},
        {"a FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         false},
        {"a symbolic link",
         [&](const fs::path& p, const fs::path& elsewhere) {
             WriteWithStream(elsewhere, coins);
             fs::create_symlink(elsewhere, p);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder.path() / "prefs.json";
        const fs::path elsewhere = folder.path() / "elsewhere.json";
        c.make(file, elsewhere);
        // symlink_status looks at the link itself. Plain status would follow it and report a
        // regular file, hiding a link that had been replaced.
        const fs::file_type kind = fs::symlink_status(file).type();
        test::LogRecorder log;
        Preferences prefs(folder.path());
        // Loaded on another thread, so that a load that blocks (a FIFO opened for reading) fails
        // the test instead of hanging it. The descriptors run out only while it loads.
        auto load = std::async(std::launch::async, [&] {
            // The limit holds for the whole process, not just this thread, so the main thread
            // opens nothing while it waits. The optional is destroyed after Load returns and
            // before the future is ready, so the checks below have descriptors again.
            std::optional<NoFreeDescriptors> noDescriptors;
            if (c.failReads) {
                noDescriptors.emplace();
            }
            return prefs.Load();
        });
        const bool returned = load.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!returned) {
            // A future from std::async waits for its task when destroyed, so without a writer the
            // return made by FAIL would hang as well.
            WriteWithStream(file, "");  // a writer, so the blocked open returns
            load.wait();
            FAIL() << "Load blocked";
        }
        EXPECT_EQ(load.get(), Preferences::LoadResult::Unreadable);
        EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(R"({"ints": {}, "strings": {}})"));
        EXPECT_GE(log.Count(LogLevel::Warning), 1);

        // The game plays on and saves on exit: refused, with a reason, and nothing is replaced.
        prefs.SetInt("Coins", 6);
        EXPECT_FALSE(prefs.Save());
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        // The refusal is the last message logged, and it has to give the full path so the player
        // can find what is in the way.
        EXPECT_NE(log.lines.back().second.find(file.string()), std::string::npos) << log.lines.back().second;
        // Renaming a new file over a link or a FIFO would succeed and leave a regular file there,
        // which this comparison catches.
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
        // Contents are read back just for the regular file and the link's target; opening the FIFO
        // here would block, as nothing writes to it.
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(ReadWithStream(file), coins);
        }
        if (kind == fs::file_type::symlink) {
            EXPECT_EQ(ReadWithStream(elsewhere), coins) << "the link's target is untouched";
        }
        // Neither a temporary file nor a damaged copy may remain after the refused save.
        for (const std::string& name : folder.Entries()) {
            EXPECT_TRUE(name == "prefs.json" || name == "elsewhere.json") << "left behind: " << name;
        }

        // Once the file reads again, it loads and saves as always.
        if (c.failReads) {
            // A good load lifts the refusal and replaces memory, so Coins is 480 again and the 6
            // set in the meantime is dropped.
            ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Loaded);
            EXPECT_EQ(prefs.GetInt("Coins"), 480);
            EXPECT_TRUE(prefs.Save());
        }
    }
}

// Save does not hold on to the earlier Unreadable result. Once the path is free it succeeds
// without another Load, and the 6 set during the refusal reaches the disk.
TEST(Preferences, SavingWorksAgainOnceTheUnreadableThingIsGone) {
    test::TempFolder folder;
    fs::create_directory(folder.path() / "prefs.json");
    test::LogRecorder log;
    Preferences prefs(folder.path());
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Unreadable);
    prefs.SetInt("Coins", 6);
    EXPECT_FALSE(prefs.Save());
    // fs::remove deletes a folder only if it is empty, so nothing may be put inside it above.
    fs::remove(folder.path() / "prefs.json");  // the player cleared it away
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(folder.path() / "prefs.json")),
              nlohmann::json::parse(R"({"ints": {"Coins": 6}, "strings": {}})"));
}

TEST(Preferences, DamagedFileIsKeptEvenWhenEveryNumberedNameIsTaken) {
    test::TempFolder folder;
    // Takes the names damaged-1 to damaged-999. Each file holds its own number, so an overwritten
    // one can be told from the rest below.
    for (int n = 1; n < 1000; ++n) {
        WriteWithStream(folder.path() / ("prefs.json.damaged-" + std::to_string(n)),
                        "old " + std::to_string(n));
    }
    WriteWithStream(folder.path() / "prefs.json", "newest damage");
    test::LogRecorder log;
    Preferences prefs(folder.path());
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Damaged);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "it found a place";

    std::vector<std::string> fresh;
    for (const std::string& name : folder.Entries()) {
        const std::string number = name.substr(std::string("prefs.json.damaged-").size());
        // Picks the names that have the prefix but are not among the numbered ones. The tail 999
        // has three characters and no dash, so it is passed over; a tail that is longer or
        // contains a dash counts as new.
        if (name.rfind("prefs.json.damaged-", 0) == 0 &&
            !(number.size() <= 3 && number.find('-') == std::string::npos)) {
            fresh.push_back(name);
        }
    }
    ASSERT_EQ(fresh.size(), 1u) << "one new name besides the numbered ones";
    EXPECT_EQ(ReadWithStream(folder.path() / fresh[0]), "newest damage");
    for (int n = 1; n < 1000; ++n) {
        ASSERT_EQ(ReadWithStream(folder.path() / ("prefs.json.damaged-" + std::to_string(n))),
                  "old " + std::to_string(n));
    }
    // Moved away here too, although no numbered name was free.
    EXPECT_FALSE(fs::exists(folder.path() / "prefs.json"));
    prefs.SetInt("Level", 1);
    EXPECT_TRUE(prefs.Save()) << "the damage is out of the way, so saving goes on";
}

TEST(Preferences, MembersItDoesNotKnowSurviveASave) {
    test::TempFolder folder;
    WriteWithStream(folder.path() / "prefs.json",
                    R"({"version": 3, "ints": {"Coins": 10}, "cloud": {"id": "abc", "synced": [1, 2]}})");
    Preferences prefs(folder.path());
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Loaded);
    // Load keeps version and cloud apart from the values: ToJson() leaves them out, yet the next
    // Save writes them back, nested parts included.
    EXPECT_EQ(prefs.ToJson(), nlohmann::json::parse(R"({"ints": {"Coins": 10}, "strings": {}})"))
        << "only the values are the store's";
    prefs.SetInt("Coins", 16);
    prefs.SetString("Language", "en");
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(folder.path() / "prefs.json")),
              nlohmann::json::parse(R"({"version": 3, "ints": {"Coins": 16}, "strings": {"Language": "en"},
                                        "cloud": {"id": "abc", "synced": [1, 2]}})"));

    // A later load of a file without them forgets them.
    WriteWithStream(folder.path() / "prefs.json", R"({"ints": {}})");
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::Loaded);
    ASSERT_TRUE(prefs.Save());
    // Save writes both groups even when they are empty, so strings appears although the loaded
    // file had none.
    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(folder.path() / "prefs.json")),
              nlohmann::json::parse(R"({"ints": {}, "strings": {}})"));
}

// A disk that fills up in play (the test builds' full-disk seam, on for as long as its marker
// file stands): what the store holds stays in memory, every change tries the write again, and the
// first write after the space came back stores all of it.
TEST(Preferences, AWriteThatFailsIsTriedAgainAtEveryChangeUntilOneGetsThrough) {
    test::TempFolder folder;
    const fs::path dataFolder = folder.path() / "data";
    const fs::path marker = folder.path() / "disk-is-full";
    DataFolder::SetOverride(dataFolder);
    Preferences& prefs = Preferences::Instance();
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::NoFile);
    const auto onDisk = [&] { return nlohmann::json::parse(ReadWithStream(dataFolder / "prefs.json")); };
    prefs.SetInt("Coins", 10);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.SaveFailed());

    test::EnvGuard env;
    env.Set(kTestDiskFullVariable, marker.string());
    WriteWithStream(marker, "");
    test::LogRecorder log;
    prefs.SetInt("Coins", 16);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a change before any failure waits for its Save";
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(prefs.SaveFailed());
    EXPECT_EQ(prefs.GetInt("Coins"), 16) << "kept in memory";
    prefs.SetInt("Hints", 4);  // the next change tries again, and fails again
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(prefs.SaveFailed());
    EXPECT_EQ(onDisk(), nlohmann::json::parse(R"({"ints": {"Coins": 10}, "strings": {}})"));

    fs::remove(marker);                 // room again
    prefs.SetString("Language", "sr");  // a change without a Save of its own
    EXPECT_FALSE(prefs.SaveFailed());
    EXPECT_EQ(onDisk(),
              nlohmann::json::parse(R"({"ints": {"Coins": 16, "Hints": 4}, "strings": {"Language": "sr"}})"));
    prefs.SetInt("Coins", 20);  // working again: changes wait for Save as always
    EXPECT_EQ(onDisk()["ints"]["Coins"], 16);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    for (const auto& entry : fs::directory_iterator(dataFolder)) {
        EXPECT_EQ(entry.path().filename(), "prefs.json") << "left behind";
    }
    DataFolder::ClearOverride();
    prefs.DeleteAll();
}

TEST(Preferences, GameInstanceFollowsTheDataFolder) {
    test::TempFolder folder;
    // Not created by this test, so it must have come into being by the time Save returns true.
    const fs::path dataFolder = folder.path() / "set-after-start";
    // Taken before the override is set, so the test fails if the instance fixes its path when it
    // is built instead of asking for the data folder later.
    Preferences& prefs = Preferences::Instance();
    DataFolder::SetOverride(dataFolder);  // as --data-dir does, after the instance exists
    ASSERT_EQ(prefs.Load(), Preferences::LoadResult::NoFile);
    prefs.SetInt("Sound", 0);
    // EXPECT rather than ASSERT, so a failed save still reaches the cleanup below.
    EXPECT_TRUE(prefs.Save());
    // The override and the instance outlive this test. Left alone, they would carry this folder
    // and Sound into tests that run later in the same process.
    DataFolder::ClearOverride();
    prefs.DeleteAll();

    EXPECT_EQ(nlohmann::json::parse(ReadWithStream(dataFolder / "prefs.json")),
              nlohmann::json::parse(R"({"ints": {"Sound": 0}, "strings": {}})"));
}

}  // namespace
}  // namespace pm
