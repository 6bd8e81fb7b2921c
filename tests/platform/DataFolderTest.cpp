// Where the data and asset folders resolve to, from the command line and the environment.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "FileTestSupport.h"
#include "platform/io/DataFolder.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using Env = std::optional<std::string>;
// Two cases are told apart in the rows: `unset` takes the variable out of the environment, while
// "" leaves it there with an empty value.
constexpr std::nullopt_t unset = std::nullopt;

// Looks the user up in the password database, which does not depend on HOME, to predict the row
// that unsets HOME. With no entry for the user it gives "", and the expected path then starts at
// "/.local".
std::string AccountHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_dir : "";
}

TEST(DataFolder, ResolutionOrder) {
    struct Case {
        const char* what;
        Env override_, dataDir, xdg, home;
        std::string expected;
    } cases[] = {
        {"override beats everything", "/o", "/d", "/x", "/h", "/o"},
        {"data dir variable next", unset, "/d", "/x", "/h", "/d"},
        {"then XDG data home", unset, unset, "/x", "/h", "/x/piecemere"},
        {"empty data dir counts as unset", unset, "", "/x", "/h", "/x/piecemere"},
        {"then the home folder", unset, unset, unset, "/h", "/h/.local/share/piecemere"},
        {"empty XDG counts as unset", unset, unset, "", "/h", "/h/.local/share/piecemere"},
        {"relative XDG is ignored", unset, unset, "rel/dir", "/h", "/h/.local/share/piecemere"},
        {"no HOME: the account's home", unset, unset, unset, unset,
         AccountHome() + "/.local/share/piecemere"},
    };
    for (const Case& c : cases) {
        // One guard per row: its destructor puts the variables back before the next row starts.
        // Each row sets or clears all three, so the environment the tests were started in cannot
        // decide a result.
        test::EnvGuard env;
        env.Set("PIECEMERE_DATA_DIR", c.dataDir);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        // Rows without an override pass "", and their expected paths come from the environment, so
        // an empty override has to count as none.
        DataFolder::SetOverride(c.override_.value_or(""));
        EXPECT_EQ(DataFolder::Resolve(), fs::path(c.expected)) << c.what;
        // The guard restores variables, not the override, so that is cleared by hand. The check
        // above is an EXPECT, which lets a failing row reach this line too.
        DataFolder::ClearOverride();
    }
}

// The cache (bundles) and the state (the log file) follow the XDG rules, unless the data folder
// was chosen by hand: then they are inside it, so a run with --data-dir touches nothing else.
TEST(CacheAndStateFolders, ResolutionOrder) {
    // Both folders are checked from one setting. With the override "/o", the XDG values "/c" and
    // "/s" lose and the results are "/o/cache" and "/o/state"; with XDG values alone the folders
    // end in "piecemere" instead.
    struct Case {
        const char* what;
        Env override_, dataDir, xdgCache, xdgState, home;
        std::string cache, stateFolder;
    } cases[] = {
        {"the XDG folders", unset, unset, "/c", "/s", "/h", "/c/piecemere", "/s/piecemere"},
        {"then the home folder", unset, unset, unset, unset, "/h", "/h/.cache/piecemere",
         "/h/.local/state/piecemere"},
        {"empty or relative XDG counts as unset", unset, unset, "", "rel", "/h", "/h/.cache/piecemere",
         "/h/.local/state/piecemere"},
        {"--data-dir keeps them", "/o", unset, "/c", "/s", "/h", "/o/cache", "/o/state"},
        {"so does the data dir variable", unset, "/d", "/c", "/s", "/h", "/d/cache", "/d/state"},
        {"an empty data dir variable does not", unset, "", "/c", "/s", "/h", "/c/piecemere", "/s/piecemere"},
    };
    for (const Case& c : cases) {
        test::EnvGuard env;
        env.Set("PIECEMERE_DATA_DIR", c.dataDir);
        env.Set("XDG_CACHE_HOME", c.xdgCache);
        env.Set("XDG_STATE_HOME", c.xdgState);
        env.Set("HOME", c.home);
        DataFolder::SetOverride(c.override_.value_or(""));
        EXPECT_EQ(CacheFolder::Resolve(), fs::path(c.cache)) << c.what;
        EXPECT_EQ(StateFolder::Resolve(), fs::path(c.stateFolder)) << c.what;
        DataFolder::ClearOverride();
    }
}

TEST(DataFolder, CreatedOnFirstUse) {
    test::TempFolder temp;
    test::EnvGuard env;
    // Neither "a" nor "a/b" exists yet, so Path() has to make the whole chain.
    const fs::path nested = temp.path() / "a" / "b" / "piecemere";
    env.Set("PIECEMERE_DATA_DIR", nested.string());
    EXPECT_FALSE(fs::exists(nested)) << "resolving alone creates nothing";
    // Stops the test on a wrong answer, before Path() below could create a folder outside the
    // temporary one.
    ASSERT_EQ(DataFolder::Resolve(), nested);
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_EQ(DataFolder::Path(), nested);
    EXPECT_TRUE(fs::is_directory(nested));

    fs::remove_all(temp.path() / "a");  // removed while running: made again on the next use
    EXPECT_EQ(DataFolder::Path(), nested);
    EXPECT_TRUE(fs::is_directory(nested));
}

TEST(DataFolder, FolderThatCannotBeMadeIsReportedOnce) {
    test::TempFolder temp;
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the user has. The unnamed stream closes at the end of the statement, so the file is
    // there before the first call.
    std::ofstream(temp.path() / "file") << "in the way";
    test::EnvGuard env;
    const fs::path blocked = temp.path() / "file" / "piecemere";
    env.Set("PIECEMERE_DATA_DIR", blocked.string());
    test::LogRecorder log;
    // The path comes back even though the folder could not be made. Both calls fail, and together
    // they may log one error.
    EXPECT_EQ(DataFolder::Path(), blocked);
    EXPECT_EQ(DataFolder::Path(), blocked);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(AssetFolder, ResolutionOrder) {
    // Fake install trees: the program in <prefix>/bin or <prefix>/games, its files beside it in
    // <prefix>/share/piecemere only where they hold the catalogue.
    test::TempFolder temp;
    const fs::path installed = temp.path() / "usr" / "share" / "piecemere";
    fs::create_directories(installed);
    std::ofstream(installed / "catalogue.json") << "{}";
    // Two trees that come close: "bare" has the share folder but no catalogue, and "odd" has a
    // folder of the catalogue's name, which a check for mere existence would accept.
    fs::create_directories(temp.path() / "bare" / "share" / "piecemere" / "fonts");
    fs::create_directories(temp.path() / "odd" / "share" / "piecemere" / "catalogue.json");
    // No program file or bin folder is created for these, so the share folder has to be found from
    // the path's text without the program being there.
    const std::string inBin = (temp.path() / "usr" / "bin" / "piecemere").string();
    const std::string inGames = (temp.path() / "usr" / "games" / "piecemere").string();
    const std::string bare = (temp.path() / "bare" / "bin" / "piecemere").string();
    const std::string odd = (temp.path() / "odd" / "bin" / "piecemere").string();

    struct Case {
        const char* what;
        Env override_, assetDir;
        std::string executable, expected;
    } cases[] = {
        {"override beats the variable", "/o", "/a", "", "/o"},
        {"variable beats the build default", unset, "/a", "", "/a"},
        {"build default last", unset, unset, "", PIECEMERE_ASSET_DIR},
        {"empty variable counts as unset", unset, "", "", PIECEMERE_ASSET_DIR},
        {"installed files beat the variable", unset, "/a", inBin, installed.string()},
        {"installed files beside /usr/games", unset, unset, inGames, installed.string()},
        {"the override beats installed files", "/o", "/a", inBin, "/o"},
        {"a share folder without the catalogue is not the game's", unset, "/a", bare, "/a"},
        {"a catalogue that is a folder is not the game's", unset, unset, odd, PIECEMERE_ASSET_DIR},
    };
    for (const Case& c : cases) {
        test::EnvGuard env;
        env.Set("PIECEMERE_ASSET_DIR", c.assetDir);
        AssetFolder::SetOverride(c.override_.value_or(""));
        EXPECT_EQ(AssetFolder::Resolve(c.executable), fs::path(c.expected)) << c.what;
        AssetFolder::ClearOverride();
    }
}

TEST(AssetFolder, TheRunningProgramIsFound) {
    // The test binary runs from the build tree, where no installed files lie beside it, so the
    // variable still decides there.
    const fs::path self = AssetFolder::ExecutablePath();
    ASSERT_TRUE(self.is_absolute()) << self;
    // Ties the test to the name of its own binary: renaming that target means changing this line.
    EXPECT_EQ(self.filename(), "platform_tests");
    EXPECT_TRUE(fs::is_regular_file(self));
    test::EnvGuard env;
    env.Set("PIECEMERE_ASSET_DIR", "/a");
    EXPECT_EQ(AssetFolder::Path(), fs::path("/a"));
}

}  // namespace
}  // namespace pm
