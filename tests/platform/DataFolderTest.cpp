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
constexpr std::nullopt_t unset = std::nullopt;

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
        test::EnvGuard env;
        env.Set("PIECEMERE_DATA_DIR", c.dataDir);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        DataFolder::SetOverride(c.override_.value_or(""));
        EXPECT_EQ(DataFolder::Resolve(), fs::path(c.expected)) << c.what;
        DataFolder::ClearOverride();
    }
}

TEST(DataFolder, CreatedOnFirstUse) {
    test::TempFolder temp;
    test::EnvGuard env;
    const fs::path nested = temp.path() / "a" / "b" / "piecemere";
    env.Set("PIECEMERE_DATA_DIR", nested.string());
    EXPECT_FALSE(fs::exists(nested)) << "resolving alone creates nothing";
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
    std::ofstream(temp.path() / "file") << "in the way";
    test::EnvGuard env;
    const fs::path blocked = temp.path() / "file" / "piecemere";
    env.Set("PIECEMERE_DATA_DIR", blocked.string());
    test::LogRecorder log;
    EXPECT_EQ(DataFolder::Path(), blocked);
    EXPECT_EQ(DataFolder::Path(), blocked);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(AssetFolder, ResolutionOrder) {
    struct Case {
        const char* what;
        Env override_, assetDir;
        std::string expected;
    } cases[] = {
        {"override beats the variable", "/o", "/a", "/o"},
        {"variable beats the build default", unset, "/a", "/a"},
        {"build default last", unset, unset, PIECEMERE_ASSET_DIR},
        {"empty variable counts as unset", unset, "", PIECEMERE_ASSET_DIR},
    };
    for (const Case& c : cases) {
        test::EnvGuard env;
        env.Set("PIECEMERE_ASSET_DIR", c.assetDir);
        AssetFolder::SetOverride(c.override_.value_or(""));
        EXPECT_EQ(AssetFolder::Path(), fs::path(c.expected)) << c.what;
        AssetFolder::ClearOverride();
    }
}

}  // namespace
}  // namespace pm
