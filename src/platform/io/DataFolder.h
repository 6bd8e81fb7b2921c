// Where the game keeps its files: the data folder (preferences, saved boards; written by the
// game), the cache folder (downloaded bundles), the state folder (the log file) and the asset
// folder (the read-only game files shipped in data/).
#pragma once

#include <filesystem>
#include <optional>

namespace pm {

namespace DataFolder {

// The folder the game writes to, first match wins:
//   the override (--data-dir DIR), $PIECEMERE_DATA_DIR, $XDG_DATA_HOME/piecemere,
//   $HOME/.local/share/piecemere (the account's home from the password database when $HOME is
//   unset). Empty variables count as unset, and a relative $XDG_DATA_HOME is ignored, as the XDG
//   base directory rules ask.
// Resolve() only works the path out; Path() also creates the folder and its parents when they are
// missing. A folder that cannot be created is reported once with Log::Error and the path is still
// returned, so later writes fail with their own log lines and the game keeps going.
std::filesystem::path Resolve();
std::filesystem::path Path();

// Set from the command line before anything asks for the folder. An empty path clears it.
void SetOverride(const std::filesystem::path& folder);
void ClearOverride();

// Whether the data folder was chosen by hand (--data-dir or $PIECEMERE_DATA_DIR). Such a folder
// keeps everything the game writes, so a test's or a portable copy's run leaves nothing in the
// account's folders: the cache and the state folder are then inside it.
bool ChosenByHand();

}  // namespace DataFolder

// The cache folder, first match wins: <data folder>/cache when the data folder was chosen by hand,
// $XDG_CACHE_HOME/piecemere, $HOME/.cache/piecemere. Path() creates it as DataFolder::Path() does.
namespace CacheFolder {
std::filesystem::path Resolve();
std::filesystem::path Path();
}  // namespace CacheFolder

// The state folder (the log file), first match wins: <data folder>/state when the data folder was
// chosen by hand, $XDG_STATE_HOME/piecemere, $HOME/.local/state/piecemere. Path() creates it.
namespace StateFolder {
std::filesystem::path Resolve();
std::filesystem::path Path();
}  // namespace StateFolder

namespace AssetFolder {

// The folder holding the shipped game files, first match wins: the override, the installed
// folder beside the program (`<program's folder>/../share/piecemere`, when it holds the game's
// files), $PIECEMERE_ASSET_DIR, then the repository's data/ folder baked in at build time.
// Never created: it is read-only to the game.
std::filesystem::path Path();

// The same order for a program at `executable` (tests hand in a fake install tree); an empty
// path skips the installed folder.
std::filesystem::path Resolve(const std::filesystem::path& executable);

// The installed folder for a program at `executable` when it holds the game's files (its
// catalogue.json is a regular file), else nullopt.
std::optional<std::filesystem::path> InstalledFolder(const std::filesystem::path& executable);

// The running program's own path (/proc/self/exe with links resolved); empty when unknown.
std::filesystem::path ExecutablePath();

void SetOverride(const std::filesystem::path& folder);
void ClearOverride();

}  // namespace AssetFolder

}  // namespace pm
