#include "platform/io/DataFolder.h"

#include "platform/core/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#ifndef PIECEMERE_ASSET_DIR
#define PIECEMERE_ASSET_DIR "data"
#endif

namespace pm {
namespace {

namespace fs = std::filesystem;

// Overrides are set once at start-up but may be read from worker threads (the bundle cache).
struct State {
    std::mutex mutex;
    std::optional<fs::path> dataOverride;
    std::optional<fs::path> assetOverride;
    std::optional<fs::path> reported;  // the last data folder that could not be created
};

State& state() {
    static State s;
    return s;
}

// Sets one folder override; an empty path clears it.
void SetSlot(std::optional<fs::path> State::*slot, const fs::path& folder) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (folder.empty()) {
        (s.*slot).reset();
    } else {
        s.*slot = folder;
    }
}

std::optional<fs::path> EnvPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return fs::path(value);
}

fs::path HomeFolder() {
    if (auto home = EnvPath("HOME")) {
        return *home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return fs::path(found->pw_dir);
    }
    // No home at all (a bare container): stay next to where the game was started.
    return fs::path(".");
}

// Resolves a folder of the account's (XDG base directory rules: an empty or relative variable
// counts as unset), or the hand-chosen data folder's `inside` subfolder.
fs::path AccountFolder(const char* variable, const fs::path& fallback, const char* inside);

// Creates `folder` when missing; reports a failure once per folder.
fs::path Created(const fs::path& folder, const char* what);

}  // namespace

namespace DataFolder {

bool ChosenByHand() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.dataOverride) {
            return true;
        }
    }
    return EnvPath("PIECEMERE_DATA_DIR").has_value();
}

fs::path Resolve() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.dataOverride) {
            return *s.dataOverride;
        }
    }
    if (auto dir = EnvPath("PIECEMERE_DATA_DIR")) {
        return *dir;
    }
    if (auto xdg = EnvPath("XDG_DATA_HOME"); xdg && xdg->is_absolute()) {
        return *xdg / "piecemere";
    }
    return HomeFolder() / ".local" / "share" / "piecemere";
}

fs::path Path() {
    return Created(Resolve(), "data");
}

void SetOverride(const fs::path& folder) {
    SetSlot(&State::dataOverride, folder);
}

void ClearOverride() {
    SetSlot(&State::dataOverride, {});
}

}  // namespace DataFolder

namespace CacheFolder {

fs::path Resolve() {
    return AccountFolder("XDG_CACHE_HOME", fs::path(".cache"), "cache");
}

fs::path Path() {
    return Created(Resolve(), "cache");
}

}  // namespace CacheFolder

namespace StateFolder {

fs::path Resolve() {
    return AccountFolder("XDG_STATE_HOME", fs::path(".local") / "state", "state");
}

fs::path Path() {
    return Created(Resolve(), "state");
}

}  // namespace StateFolder

namespace {

fs::path AccountFolder(const char* variable, const fs::path& fallback, const char* inside) {
    if (DataFolder::ChosenByHand()) {
        return DataFolder::Resolve() / inside;
    }
    if (auto xdg = EnvPath(variable); xdg && xdg->is_absolute()) {
        return *xdg / "piecemere";
    }
    return HomeFolder() / fallback / "piecemere";
}

fs::path Created(const fs::path& folder, const char* what) {
    // Checked on every call (one stat when it exists), so a folder removed while the game runs
    // comes back before the next write.
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && fs::is_directory(folder, error)) {
        return folder;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.reported != folder) {
        Log::Error(std::string("cannot create the ") + what + " folder " + folder.string() + ": " +
                   (error ? error.message() : std::string("a file is in the way")));
        s.reported = folder;  // once per folder, not on every call
    }
    return folder;
}

}  // namespace

namespace AssetFolder {

std::optional<fs::path> InstalledFolder(const fs::path& executable) {
    if (executable.empty()) {
        return std::nullopt;
    }
    // The program sits in <prefix>/bin (or <prefix>/games) and its files in
    // <prefix>/share/piecemere, wherever the prefix is.
    const fs::path folder = (executable.parent_path() / ".." / "share" / "piecemere").lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(folder / "catalogue.json", error)) {
        return std::nullopt;
    }
    return folder;
}

fs::path ExecutablePath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

fs::path Resolve(const fs::path& executable) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.assetOverride) {
            return *s.assetOverride;
        }
    }
    if (auto installed = InstalledFolder(executable)) {
        return *installed;
    }
    if (auto dir = EnvPath("PIECEMERE_ASSET_DIR")) {
        return *dir;
    }
    return fs::path(PIECEMERE_ASSET_DIR);
}

fs::path Path() {
    // The program does not move while it runs: where it is is looked up once.
    static const fs::path executable = ExecutablePath();
    return Resolve(executable);
}

void SetOverride(const fs::path& folder) {
    SetSlot(&State::assetOverride, folder);
}

void ClearOverride() {
    SetSlot(&State::assetOverride, {});
}

}  // namespace AssetFolder

}  // namespace pm
